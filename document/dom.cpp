#include "document/dom.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/helpers.h"

namespace {

// Internal entities nest; their expansion is what entity bombs multiply.
constexpr size_t kTextBudget = 4u << 20;
constexpr int kMaxEntityDepth = 32;

std::string toText(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

void appendText(const xmlNode* list, std::string& out, int depth) {
  for (const xmlNode* n = list; n; n = n->next) {
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (n->content) out += reinterpret_cast<const char*>(n->content);
        break;
      case XML_ELEMENT_NODE:
        appendText(n->children, out, depth);
        break;
      case XML_ENTITY_REF_NODE: {
        const xmlEntity* entity = xmlGetDocEntity(n->doc, n->name);
        if (!entity) break;
        if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
          out += toText(entity->content);
        } else if (entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
          if (depth >= kMaxEntityDepth) throw EDomError("Entity references nested too deeply");
          appendText(entity->children, out, depth + 1);
        }
        // External entities are never substituted.
        break;
      }
      default:
        break;
    }
    if (out.size() > kTextBudget) throw EDomError("Text of an element is too large");
  }
}

struct TErrorCollector {
  std::string message;
  int line = 0;
};

void collectError(void* data, xmlError* error) {
  auto* collector = static_cast<TErrorCollector*>(data);
  if (error && error->level >= XML_ERR_ERROR && collector->message.empty()) {
    collector->message = trimText(toText(reinterpret_cast<const xmlChar*>(error->message)));
    collector->line = error->line;
  }
}

// No external entity, DTD or other resource is ever loaded while parsing.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}

// Installs the refusing loader and the error collector for one parse.
class TParseGuard {
 public:
  explicit TParseGuard(TErrorCollector& collector) : previousLoader_(xmlGetExternalEntityLoader()) {
    xmlSetExternalEntityLoader(refuseExternalEntity);
    xmlSetStructuredErrorFunc(&collector, collectError);
  }
  ~TParseGuard() {
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetExternalEntityLoader(previousLoader_);
  }
  TParseGuard(const TParseGuard&) = delete;
  TParseGuard& operator=(const TParseGuard&) = delete;

 private:
  xmlExternalEntityLoader previousLoader_;
};

xmlDoc* parseMemory(const std::string& text, const std::string& uri) {
  xmlInitParser();
  TErrorCollector collector;
  TParseGuard guard(collector);
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw EDomError("Out of memory while parsing " + uri);
  // No XML_PARSE_NOENT (entities stay references), no DTD loading, no network,
  // and no XML_PARSE_HUGE so the parser's entity-expansion limits stay on.
  // The layout blanks between records are not kept and short texts live in
  // their nodes: a large presentation's tree takes far less memory. (Blanks
  // that are an element's whole content are kept.)
  const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;
  xmlDoc* doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), uri.c_str(),
                                  nullptr, options);
  xmlFreeParserCtxt(ctxt);
  if (!doc) {
    std::string message =
        collector.message.empty() ? "Document is not well-formed" : collector.message;
    if (collector.line > 0)
      message += " (" + uri + ", line " + std::to_string(collector.line) + ")";
    throw EDomError(message);
  }
  return doc;
}

}  // namespace

std::string TDomNode::nodeName() const {
  if (!node_) return {};
  switch (node_->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      if (node_->ns && node_->ns->prefix) {
        return toText(node_->ns->prefix) + ":" + toText(node_->name);
      }
      return toText(node_->name);
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return "#document";
    case XML_DOCUMENT_FRAG_NODE:
      return "#document-fragment";
    default:
      // Entity references, processing instructions, the document type.
      return toText(node_->name);
  }
}

std::string TDomNode::nodeTypeName() const {
  if (!node_) return {};
  switch (node_->type) {
    case XML_ELEMENT_NODE:
      return "ntElement_Node";
    case XML_ATTRIBUTE_NODE:
      return "ntAttribute_Node";
    case XML_TEXT_NODE:
      return "ntText_Node";
    case XML_CDATA_SECTION_NODE:
      return "ntCData_Node";
    case XML_ENTITY_REF_NODE:
      return "ntEntityRef_Node";
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL:
      return "ntEntity_Node";
    case XML_PI_NODE:
      return "ntProcessingInstr_Node";
    case XML_COMMENT_NODE:
      return "ntComment_Node";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return "ntDocument_Node";
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE:
      return "ntDocType_Node";
    case XML_DOCUMENT_FRAG_NODE:
      return "ntDocFragment_Node";
    case XML_NOTATION_NODE:
      return "ntNotation_Node";
    default:
      return "ntReserved";
  }
}

TDomNodeList TDomNode::childNodes() const {
  TDomNodeList list;
  if (!node_) return list;
  if (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE) return list;
  for (xmlNode* n = node_->children; n; n = n->next) list.emplace_back(n);
  return list;
}

bool TDomNode::hasChildNodes() const { return !childNodes().empty(); }

TDomNode TDomNode::firstChildElement() const {
  for (const TDomNode& child : childNodes()) {
    if (child.isElement()) return child;
  }
  return TDomNode();
}

bool TDomNode::hasAttributes() const { return isElement() && node_->properties != nullptr; }

std::optional<std::string> TDomNode::attribute(const std::string& name) const {
  if (!isElement()) return std::nullopt;
  for (xmlAttr* a = node_->properties; a; a = a->next) {
    std::string qualified = toText(a->name);
    if (a->ns && a->ns->prefix) qualified = toText(a->ns->prefix) + ":" + qualified;
    if (qualified == name) {
      std::string value;
      appendText(a->children, value, 0);
      return value;
    }
  }
  return std::nullopt;
}

std::string TDomNode::text() const {
  if (!node_) return {};
  std::string out;
  if (node_->type == XML_TEXT_NODE || node_->type == XML_CDATA_SECTION_NODE) {
    out = toText(node_->content);
  } else if (node_->type == XML_ELEMENT_NODE) {
    appendText(node_->children, out, 0);
  }
  return trimText(out);
}

TDomDocument::~TDomDocument() { xmlFreeDoc(doc_); }

std::unique_ptr<TDomDocument> TDomDocument::parseFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    throw EFileOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  }
  // Read in one piece: a character iterator grows the text step by step.
  std::string text;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    text.resize(static_cast<size_t>(size));
    in.read(text.data(), size);
    text.resize(static_cast<size_t>(in.gcount()));
  } else {
    // Not seekable (a pipe): read as it comes.
    in.clear();
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (in.bad()) throw EFileOpenError("Cannot read file \"" + fileName + "\".");
  return parseText(text, fileName);
}

std::unique_ptr<TDomDocument> TDomDocument::parseText(const std::string& text,
                                                      const std::string& uri) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) throw EDomError("File too large: " + uri);
  return std::unique_ptr<TDomDocument>(new TDomDocument(parseMemory(text, uri)));
}

bool TDomDocument::hasDocumentType() const {
  if (doc_->intSubset || doc_->extSubset) return true;
  for (xmlNode* n = doc_->children; n; n = n->next) {
    if (n->type == XML_DTD_NODE || n->type == XML_DOCUMENT_TYPE_NODE) return true;
  }
  return false;
}

namespace {

void normalizeChildren(xmlNode* parent) {
  xmlNode* n = parent->children;
  while (n) {
    xmlNode* next = n->next;
    if (n->type == XML_TEXT_NODE) {
      while (next && next->type == XML_TEXT_NODE) {
        xmlNode* after = next->next;
        xmlNodeAddContent(n, next->content);
        xmlUnlinkNode(next);
        xmlFreeNode(next);
        next = after;
      }
      if (!n->content || !*n->content) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
      }
    } else if (n->type == XML_ELEMENT_NODE) {
      normalizeChildren(n);
    }
    n = next;
  }
}

}  // namespace

void TDomDocument::normalize() { normalizeChildren(reinterpret_cast<xmlNode*>(doc_)); }

std::string TDomDocument::uri() const { return toText(doc_->URL); }
