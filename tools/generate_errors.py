#!/usr/bin/env python3
"""Turns the table of error numbers into the message file and the RuntimeError header, and
keeps the list of numbers in docs/errors.md in step with it.

docs/errors.md describes the table and the layout of the message file.
"""

import argparse
import re
import struct
import sys
from dataclasses import dataclass
from pathlib import Path

DEFAULT_ACTION = 3
HIGHEST_ACTION = 5
HIGHEST_NUMBER = 0xFFFF
MAX_GROUPS = 128
MESSAGE_LENGTH = 1024  # as in the shipped start configuration
INDEX_BLOCK_ENTRIES = 341
LANGUAGE_SEPARATOR = "`"

HEADER = struct.Struct("<4H2I")
TABLE_ENTRY = struct.Struct("<3H")
INDEX_ENTRY = struct.Struct("<i2H")

HEADER_TEMPLATE = """\
// Generated from resources/errors.tsv. Edit that table, not this file.
#pragma once

#include <cstdint>

namespace kiv {{

// Programs see these numbers. A value without a name here is legal: it has no text of its own.
enum class RuntimeError : uint16_t {{
  None = 0,
{enumerators}
}};

constexpr bool Failed(RuntimeError error) {{ return error != RuntimeError::None; }}

constexpr uint16_t Error_Number(RuntimeError error) {{ return static_cast<uint16_t>(error); }}

// Lets {{fmt}} print an error as its number.
constexpr unsigned format_as(RuntimeError error) {{ return Error_Number(error); }}

}}  // namespace kiv
"""


@dataclass
class Error:
    number: int
    name: str
    action: int
    stored_text: bytes
    english: str


def placeholders(text):
    return sorted(re.findall(r"~|%%[sd]|%\d+", text))


def parse_row(line):
    number, name, action, spanish, english, portuguese = line.split("\t")
    texts = (spanish, english, portuguese)
    if not 1 <= int(number) <= HIGHEST_NUMBER:
        raise ValueError("the number is out of range")
    if not re.fullmatch(r"[A-Z][A-Za-z0-9]*", name):
        raise ValueError("the name is not in CamelCase")
    if not 0 <= int(action) <= HIGHEST_ACTION:
        raise ValueError("unknown action")
    if any(not text or LANGUAGE_SEPARATOR in text for text in texts):
        raise ValueError("a text is empty or holds the language separator")
    if any(placeholders(text) != placeholders(english) for text in texts):
        raise ValueError("the languages differ in their placeholders")
    stored = "".join(text + LANGUAGE_SEPARATOR for text in texts).encode("cp1252") + b"\0"
    if len(stored) > MESSAGE_LENGTH:
        raise ValueError(f"the texts take more than {MESSAGE_LENGTH} bytes")
    return Error(int(number), name, int(action), stored, english)


def read_table(path):
    errors = []
    for line_number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        if not line or line.startswith("#"):
            continue
        try:
            error = parse_row(line)
            if errors and error.number <= errors[-1].number:
                raise ValueError("the numbers must ascend")
            if any(error.name == earlier.name for earlier in errors):
                raise ValueError("the name is taken")
        except ValueError as problem:
            sys.exit(f"{path}:{line_number}: {problem}")
        errors.append(error)
    return errors


def action_groups(errors):
    """Runs of numbers with an action of their own, then the default: the first match wins."""
    groups = []
    for error in errors:
        if error.action == DEFAULT_ACTION:
            continue
        if groups and groups[-1][1:] == (error.number - 1, error.action):
            groups[-1] = (groups[-1][0], error.number, error.action)
        else:
            groups.append((error.number, error.number, error.action))
    groups.append((1, HIGHEST_NUMBER, DEFAULT_ACTION))
    if len(groups) > MAX_GROUPS:
        sys.exit(f"the actions need more than {MAX_GROUPS} groups")
    return groups


def message_file(errors):
    ranges = [(1, HIGHEST_NUMBER, 0)]
    groups = action_groups(errors)
    tables = b"".join(TABLE_ENTRY.pack(*entry) for entry in ranges + groups)

    # The index runs to the end of the file, so the texts come before it.
    texts_offset = HEADER.size + len(tables)
    texts = index = b""
    for error in errors:
        index += INDEX_ENTRY.pack(texts_offset + len(texts), error.number, 0)
        texts += error.stored_text
    index += bytes(-len(errors) % INDEX_BLOCK_ENTRIES * INDEX_ENTRY.size)

    header = HEADER.pack(0, len(ranges), len(groups), 0, HEADER.size, texts_offset + len(texts))
    return header + tables + texts + index


def enumeration_header(errors):
    # The texts stay out of the header, so that rewording one recompiles nothing.
    enumerators = "\n".join(f"  {error.name} = {error.number}," for error in errors)
    return HEADER_TEMPLATE.format(enumerators=enumerators).encode()


# The list ends the page, after this heading.
DOCS_HEADING = "## The numbers\n"
DOCS_INTRODUCTION = """
Written by `tools/generate_errors.py resources/errors.tsv --docs docs/errors.md`: the number, its
action, and the English text.

| number | action | text |
|---|---|---|
"""


def markdown_text(text):
    return re.sub(r"([\\`*_|<])", r"\\\1", text)


def errors_page(page, errors):
    head, heading, _ = page.partition(DOCS_HEADING)
    if not heading:
        sys.exit(f"the page lacks the heading {DOCS_HEADING.strip()!r}")
    rows = "".join(
        f"| {error.number} | {error.action} | {markdown_text(error.english)} |\n" for error in errors
    )
    return head + DOCS_HEADING + DOCS_INTRODUCTION + rows


def write_if_changed(path, content):
    if path.exists() and path.read_bytes() == content:
        return
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("table", type=Path)
    parser.add_argument("--header", type=Path)
    parser.add_argument("--messages", type=Path)
    parser.add_argument("--docs", type=Path, help="rewrites the list of numbers on this page")
    parser.add_argument("--check", action="store_true", help="with --docs, fails if it is stale")
    arguments = parser.parse_args()

    errors = read_table(arguments.table)
    if arguments.header:
        write_if_changed(arguments.header, enumeration_header(errors))
    if arguments.messages:
        write_if_changed(arguments.messages, message_file(errors))
    if arguments.docs:
        page = arguments.docs.read_text(encoding="utf-8")
        current = errors_page(page, errors)
        if arguments.check and current != page:
            sys.exit(f"{arguments.docs} does not list the numbers of {arguments.table} as they are: "
                     f"run tools/generate_errors.py {arguments.table} --docs {arguments.docs}")
        if not arguments.check:
            write_if_changed(arguments.docs, current.encode())


if __name__ == "__main__":
    main()
