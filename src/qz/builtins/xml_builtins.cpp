// XML documents: loaded into the records of a view, or built by the FpML module.
#include <algorithm>

#include "db/file_layer.h"
#include "db/isam/commit.h"
#include "qz/base/language.h"
#include "qz/base/xml/xml_document.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/view_access.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/message_fields/fpml.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

// Nodes start at depth 1, so a depth of 0 in a record marks an attribute.
constexpr size_t kAttributeDepth = 0;
constexpr size_t kLongestErrorText = 260;

// Each language has four places, filled in the same order: error number, name, value and sequence.
constexpr LocalText kRecordLost = {
    "Error (Codigo={}): El registro podria no ser insertado en el archivo de memoria. "
    "(tag_nombre={}, tag_valor={}, num_linea={})",
    "Error (Code={}): Could not insert a record in the memory file. "
    "(tag_name={}, tag_value={}, num_line={})",
    "Erro (Código={}): O registro não pôde ser inserido no arquivo de memória "
    "(tag_nome={}, tag_valor={}, num_linea={})"};

// The four descriptors are places in one record, the one of `view`; Builtin_CARGAR_XML takes the
// view from the depth field and holds the others to it.
struct XmlFields {
  OperandRef view;
  ItemDesc depth;
  ItemDesc name;
  ItemDesc value;
  ItemDesc sequence;
};

// One record for each node, in document order, followed by one for each of its attributes.
class XmlRecordWriter {
 public:
  explicit XmlRecordWriter(const XmlFields& fields) : fields_(fields) {}

  // Answers the text of the first failure, after which the walk has gone on.
  std::string WriteTree(XmlNode root) {
    // A stack in place of recursion, so deep nesting does not use up the call stack. The last
    // element is the next node to write at the depth equal to the stack's size. For a root with
    // children b and c, the root is written at 1, then b and c at 2.
    std::vector<XmlNode> nextByDepth = {root};
    while (!nextByDepth.empty()) {
      const XmlNode node = nextByDepth.back();
      if (!node) {
        // The siblings at this depth are used up, so the walk goes back to the parent's next
        // sibling, which is already waiting below.
        nextByDepth.pop_back();
        continue;
      }
      // The sibling is stored before the children are pushed, which makes a node's whole subtree
      // come before its sibling. `node` is a copy because the push may move the elements of the
      // vector.
      nextByDepth.back() = node.NextSibling();
      nextByDepth.push_back(WriteNode(node, nextByDepth.size()));
    }
    return firstFailure_;
  }

 private:
  // Answers the first child that needs a record of its own: a leading text is the node's value.
  XmlNode WriteNode(XmlNode node, size_t depth) {
    const XmlNode child = node.FirstChild();
    const bool opensWithText = child && child.NodeType() == XmlNodeType::Text;
    // Counted once for each node, starting at 1; the attributes written below carry the number of
    // their node.
    ++sequence_;
    WriteRecord(depth, node.GetName(),
                !child          ? node.GetText()
                : opensWithText ? child.GetText()
                                : "");
    for (const XmlAttribute& attribute : node.Attributes()) {
      WriteRecord(kAttributeDepth, attribute.name, attribute.value);
    }
    // A leading text has already gone into this record as its value, so the walk skips it. In
    // <a>hi<b/></a>, "hi" is the value of a, and b is the first child with a record.
    return opensWithText ? child.NextSibling() : child;
  }

  void WriteRecord(size_t depth, std::string_view name, std::string_view value) {
    // Cut here and not only when stored, so a failure text shows the name and value as the record
    // would have held them.
    name = name.substr(0, fields_.name.length);
    value = value.substr(0, fields_.value.length);
    PutText(fields_.name, name);
    PutText(fields_.value, value);
    RuntimeError error = PutNumber(fields_.depth, depth);
    if (!Failed(error)) error = PutNumber(fields_.sequence, sequence_);
    // The record is written only if both numbers went in; the first error skips the remaining
    // steps and is the one reported.
    if (!Failed(error))
      error = Write_Record(fields_.view.file, fields_.view.space, kWriteAfterCurrent);
    if (!Failed(error)) return;

    const std::string text =
        Localized_Format(kRecordLost, Error_Number(error), name, value, sequence_)
            .substr(0, kLongestErrorText);
    Trace_Details({LogItem::Bracketed(text)});
    // Each failure is traced, but only the first is kept for the program.
    if (firstFailure_.empty()) firstFailure_ = text;
  }

  void PutText(const ItemDesc& field, std::string_view text) const {
    const std::span<char> storage = Field_Storage(Record_Buffer(fields_.view), field);
    // The buffer may still hold the previous record, so the field is cleared first; otherwise the
    // end of a longer text would show behind a shorter one. A field outside the record gives an
    // empty span, and nothing is written.
    std::ranges::fill(storage, '\0');
    text.copy(storage.data(), storage.size());
  }

  RuntimeError PutNumber(const ItemDesc& field, size_t number) const {
    const std::string digits = std::to_string(number);
    const std::span<char> storage = Field_Storage(Record_Buffer(fields_.view), field);
    // PutText passes over a missing buffer in silence; this test is what turns it into an error
    // that stops the write.
    if (storage.empty()) return RuntimeError::FileNotOpen;
    if (Is_Numeric_Type(field.type)) return Text_To_Value(storage, digits, field);
    PutText(field, digits);
    // The digits that fit are stored all the same: 12 in a text field of one byte leaves "1" and
    // answers NumberTruncated, so that record is not written.
    return digits.size() > storage.size() ? RuntimeError::NumberTruncated : RuntimeError::None;
  }

  // A reference, so the fields must outlive the writer.
  const XmlFields& fields_;
  size_t sequence_ = 0;
  std::string firstFailure_;
};

// Empty when every record was written.
std::string Load_Xml_Into_File(std::string_view path, const XmlFields& fields) {
  XmlDocument document;
  // A document that cannot be loaded adds no record: its error text is answered before a writer
  // exists.
  if (!document.Load(path)) return document.ParseErrorText();
  return XmlRecordWriter(fields).WriteTree(document.Root());
}

StatementResult Builtin_CARGAR_XML(Statement& call) {
  const std::string path = call.Text();
  const Operand depth = call.Field();
  // The depth field is read first because its reference names the view that the other three must
  // share. The braces keep the reading in order: name, value, sequence.
  const XmlFields fields{depth.reference, Placed_Field(depth), Read_Field_Of(call, depth.reference),
                         Read_Field_Of(call, depth.reference),
                         Read_Field_Of(call, depth.reference)};
  const std::string failure = Load_Xml_Into_File(path, fields);
  Trace_Details({LogItem::Bracketed("Archivo="), LogItem::Raw(path),
                 LogItem::Bracketed("Resultado="), LogItem::Raw(failure.empty() ? "ok" : failure)});
  call.Skip(sizeof kEndOfOperands);
  return call.StoreText(failure);
}

StatementResult Builtin_OBTENER_FPML(Statement& call) {
  const std::string document = call.Text();
  const uint16_t message = call.CodeWord();
  const InOut area(call, Allow::Arrays);
  // The length is an optional last operand; without it the length is only traced.
  std::optional<InOut> lengthOperand;
  if (call.HasOperand()) lengthOperand.emplace(call);

  // The area's present content is the starting value of `text`, which the module gets along with
  // the document.
  std::string text = area.Get().bytes;
  uint32_t length = 0;
  // Commits the keyed files before the module is called.
  Commit_Keyed_Files();
  const uint32_t answer = Mens_Obtain_FpML(message, document, text, length);
  Trace_Details({LogItem::Bracketed("ARCHIVO= "), LogItem::Raw(document),
                 LogItem::Bracketed("FPML= "), LogItem::Raw(text),
                 LogItem::Bracketed("LONGITUD FPML= "), LogItem::Integer(length),
                 LogItem::Bracketed("RESULTADO = "), LogItem::Integer(answer)});
  // The text is stored first, then the length, then the answer. If one of the first two stops the
  // statement, the later ones are not stored.
  if (const StatementResult stored = area.Store(Bytes_As_They_Are(text)); Stops(stored))
    return stored;
  if (lengthOperand) {
    if (const StatementResult stored = lengthOperand->StoreUnsigned(length); Stops(stored))
      return stored;
  }
  call.Skip(sizeof kEndOfOperands);
  return call.StoreUnsigned(answer);
}

}  // namespace

void Install_Xml_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {CargarXml, "CARGAR_XML", Builtin_CARGAR_XML},
      {ObtenerFpml, "OBTENER_FPML", Builtin_OBTENER_FPML},
  });
}

}  // namespace kiv
