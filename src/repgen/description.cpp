#include "repgen/description.h"

#include <pugixml.hpp>

#include "platform/code_page.h"
#include "platform/file.h"
#include "repgen/report_log.h"

namespace kiv::repgen {
namespace {

template <typename Record, typename Member>
using Elements = std::initializer_list<std::pair<std::string_view, Member Record::*>>;

// All the text within the element, run together, however deep it lies.
std::string Text_Of(pugi::xml_node element) {
  struct Texts : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
      return true;
    }
    std::string text;
  } texts;
  element.traverse(texts);
  return texts.text;
}

template <typename Record>
void Read_Texts(Record& record, pugi::xml_node parent, Elements<Record, std::string> elements) {
  for (const pugi::xml_node child : parent) {
    for (const auto& [name, member] : elements) {
      if (child.name() == name) record.*member = Text_Of(child);
    }
  }
}

// A value that a field does not carry is that of the field before it.
void Read_Band_Fields(FieldList& list, pugi::xml_node band) {
  DescriptionField field;
  for (const pugi::xml_node campo : band.children("campo")) {
    Read_Texts(field, campo,
               {{"nombre", &DescriptionField::nombre},
                {"ancho", &DescriptionField::ancho},
                {"largo", &DescriptionField::largo},
                {"izquierda", &DescriptionField::izquierda},
                {"arriba", &DescriptionField::arriba},
                {"tipo", &DescriptionField::tipo}});
    list.push_back(field);
  }
}

DescriptionRecord Read_Description_Elements(pugi::xml_node root) {
  using Record = DescriptionRecord;
  const Elements<Record, FieldList> bands = {{"titulo", &Record::titulo},
                                             {"tituloPagina", &Record::tituloPagina},
                                             {"tituloPaginaPrimero", &Record::tituloPaginaPrimero},
                                             {"pie", &Record::pie},
                                             {"piePagina", &Record::piePagina},
                                             {"piePaginaUltima", &Record::piePaginaUltima},
                                             {"cuerpo", &Record::cuerpo}};
  Record record;
  Read_Texts(record, root,
             {{"nombre", &Record::nombre},
              {"nombreUnico", &Record::nombreUnico},
              {"directorio", &Record::directorio}});
  for (const auto& [name, list] : bands) {
    for (const pugi::xml_node band : root.children(name.data()))
      Read_Band_Fields(record.*list, band);
  }
  for (const pugi::xml_node blocks : root.children("bloques")) {
    for (const pugi::xml_node block : blocks.children("bloque"))
      Read_Band_Fields(record.bloques.emplace_back(), block);
  }
  return record;
}

}  // namespace

std::optional<DescriptionRecord> Read_Report_Description(const std::string& programPath) {
  // The bytes are Windows-1252, whatever the declaration says.
  const std::string text = To_Utf8(Read_Whole_File(Native_Path(programPath)).value_or(""));
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                            pugi::encoding_utf8)) {
    Report_Log("No se puede abrir el archivo o el archivo esta dañado "_ansi + programPath);
    return std::nullopt;
  }
  const pugi::xml_node root = document.first_child().next_sibling();
  if (!root) {
    Report_Log(
        "Error al usar librería XML de Windows, Fuente :\nDescription: No XML declaration"_ansi);
    return std::nullopt;
  }
  return Read_Description_Elements(root);
}

}  // namespace kiv::repgen
