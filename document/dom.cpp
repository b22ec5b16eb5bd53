#include "document/dom.h"

#include <fcntl.h>
#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/helpers.h"

namespace dom {

// An internal entity as text reading sees it.
struct TEntity {
  enum Kind : uint8_t { Other, Predefined, Internal };
  Kind kind = Other;
  const char* content = nullptr;  // predefined entities
  const TNode* children = nullptr;  // internal entities
};

// An element's attributes are an array closed by one without a name.
struct TAttr {
  const char* name;
  // The value when it is plain text; otherwise none, and the tree keeps the
  // text and entity references that make it up.
  const char* value;
};

// One node, in the tree's blocks. Types are libxml2's node types.
struct TNode {
  TNode* next = nullptr;
  TNode* children = nullptr;
  const char* name = nullptr;  // elements, processing instructions, references, document type
  union {
    const char* content = nullptr;  // text, character data, comments, processing instructions
    const TAttr* attrs;             // elements; none without attributes
    const TEntity* entity;          // entity references; none when not declared
  };
  uint32_t line = 0;
  uint8_t type = 0;
};
// A large presentation has hundreds of thousands of them.
static_assert(sizeof(void*) != 8 || sizeof(TNode) == 40);

// Owns every node, attribute and string of one document in a few large
// blocks; element and attribute names are kept once.
class TTree {
 public:
  TTree() { document.type = XML_DOCUMENT_NODE; }
  TTree(const TTree&) = delete;
  TTree& operator=(const TTree&) = delete;

  template <typename T>
  T* make(size_t count = 1) {
    void* p = allocate(sizeof(T) * count, alignof(T));
    T* first = static_cast<T*>(p);
    for (size_t i = 0; i < count; ++i) new (first + i) T();
    return first;
  }

  const char* copy(std::string_view text) {
    char* p = static_cast<char*>(allocate(text.size() + 1, 1));
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return p;
  }
  const char* copy(const xmlChar* text) {
    return text ? copy(std::string_view(reinterpret_cast<const char*>(text))) : nullptr;
  }

  const char* intern(std::string_view name) {
    auto it = names_.find(name);
    if (it != names_.end()) return it->second;
    const char* kept = copy(name);
    names_.emplace(std::string_view(kept, name.size()), kept);
    return kept;
  }

  TNode document;
  // The values of attributes that are more than plain text.
  std::unordered_map<const TAttr*, const TNode*> attributeLists;
  std::string uri;
  bool documentType = false;

 private:
  void* allocate(size_t size, size_t align) {
    // Alignments are powers of two.
    size_t pad = (0 - reinterpret_cast<uintptr_t>(next_)) & (align - 1);
    if (size + pad > left_) {
      // Blocks this large are mapped on their own and go back to the system
      // when the document is freed.
      const size_t blockSize = std::max(kBlockSize, size + align);
      // Not cleared: every node and string is written as it is made.
      blocks_.push_back(std::unique_ptr<char[]>(new char[blockSize]));
      next_ = blocks_.back().get();
      left_ = blockSize;
      pad = (0 - reinterpret_cast<uintptr_t>(next_)) & (align - 1);
    }
    char* p = next_ + pad;
    next_ = p + size;
    left_ -= size + pad;
    return p;
  }

  static constexpr size_t kBlockSize = 1u << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  std::unordered_map<std::string_view, const char*> names_;
};

}  // namespace dom

using dom::TAttr;
using dom::TEntity;
using dom::TNode;
using dom::TTree;

namespace {

// Internal entities nest; their expansion is what entity bombs multiply.
constexpr size_t kTextBudget = 4u << 20;
constexpr int kMaxEntityDepth = 32;

void appendText(const TNode* list, std::string& out, int depth) {
  for (const TNode* n = list; n; n = n->next) {
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (n->content) out += n->content;
        break;
      case XML_ELEMENT_NODE:
        appendText(n->children, out, depth);
        break;
      case XML_ENTITY_REF_NODE: {
        const TEntity* entity = n->entity;
        if (!entity) break;
        if (entity->kind == TEntity::Predefined) {
          if (entity->content) out += entity->content;
        } else if (entity->kind == TEntity::Internal) {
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

std::string qualifiedName(const xmlNs* ns, const xmlChar* name) {
  std::string qualified;
  if (ns && ns->prefix) {
    qualified = reinterpret_cast<const char*>(ns->prefix);
    qualified += ':';
  }
  if (name) qualified += reinterpret_cast<const char*>(name);
  return qualified;
}

// The file as libxml2 reads it, a piece at a time. A piece never ends inside
// a run of blanks when more follows: libxml2 tells layout blanks from text by
// the character after the run, and at the end of what it holds it would see
// none and keep the blanks as text.
struct TFileInput {
  int fd = -1;
  bool failed = false;
  bool atEnd = false;
  std::vector<char> buffer;
  size_t begin = 0;
  size_t end = 0;
  ~TFileInput() {
    if (fd >= 0) ::close(fd);
  }
};

// Copies libxml2's nodes into the tree. Elements of the document are copied
// as soon as they end and their libxml2 children freed: libxml2 never holds
// more than the open elements and their direct children. The element itself
// stays, childless, as a placeholder that points to its copy, so the parser's
// decisions that look at the open element's children (which blanks are
// layout) are the same as over a full tree.
class TBuilder {
 public:
  TBuilder(TTree& tree, xmlParserCtxtPtr ctxt, const TFileInput* input)
      : tree_(tree), ctxt_(ctxt), input_(input) {}

  // A run of blanks longer than a piece of the file reaches the end of what
  // libxml2 holds, which then takes it for text. Such a part is held back
  // until the rest of the run is decided on: the rest is text (the part
  // joins it) or layout (the part goes with it). The file is cut so that a
  // rest always follows.
  bool holdBlanks(const xmlChar* text, int length) {
    if (!input_ || (input_->atEnd && input_->begin == input_->end)) return false;
    // Only text read straight up to the end of the buffer (character
    // references come from elsewhere and are always text).
    if (!ctxt_->input || ctxt_->input->cur != ctxt_->input->end ||
        text + length != ctxt_->input->cur) {
      return false;
    }
    // Kept as text anyway where blanks are kept or text came before.
    if (!ctxt_->space || (*ctxt_->space != -1 && *ctxt_->space != 0)) return false;
    for (int i = 0; i < length; ++i) {
      const xmlChar c = text[i];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    }
    // libxml2 marks the element as having text after this call; until the
    // rest is decided on, it is marked as if xml:space were "default", which
    // it leaves alone.
    if (*ctxt_->space == -1) {
      *ctxt_->space = 0;
      spaceDepth_ = ctxt_->spaceNr;
    }
    heldBlanks_.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    return true;
  }
  void releaseBlanksAsText() {
    restoreSpace();
    if (heldBlanks_.empty()) return;
    const std::string held = std::move(heldBlanks_);
    heldBlanks_.clear();
    xmlSAX2Characters(ctxt_, reinterpret_cast<const xmlChar*>(held.data()),
                      static_cast<int>(held.size()));
  }
  void dropBlanks() {
    restoreSpace();
    heldBlanks_.clear();
  }

  // Names without a prefix come from the parser's dictionary, one pointer per
  // name, so they are looked up by their pointer.
  const char* name(const xmlNs* ns, const xmlChar* name) {
    if ((!ns || !ns->prefix) && name && ctxt_->dict && xmlDictOwns(ctxt_->dict, name) == 1) {
      const char*& kept = byPointer_[name];
      if (!kept) kept = tree_.intern(reinterpret_cast<const char*>(name));
      return kept;
    }
    return tree_.intern(qualifiedName(ns, name));
  }

  xmlParserCtxtPtr context() const { return ctxt_; }

  // Attributes the parser hands over as plain text (no prefix, no entity
  // reference, no document type that could declare them) are copied as they
  // come, without libxml2's attribute nodes.
  bool plainAttributes(const xmlChar** attributes, int count) const {
    if (!ctxt_->myDoc || ctxt_->myDoc->intSubset || ctxt_->myDoc->extSubset) return false;
    for (int i = 0; i < count; ++i) {
      const xmlChar** a = attributes + 5 * i;
      // A value the parser had to rewrite ends in 0 instead of the quote.
      if (a[1] != nullptr || *a[4] == 0) return false;
    }
    return true;
  }
  void elementStarted(xmlNode* element, const xmlChar** attributes, int count) {
    TNode* node = newElement(element);
    if (count > 0) {
      auto* attrs = tree_.make<TAttr>(static_cast<size_t>(count) + 1);
      for (int i = 0; i < count; ++i) {
        const xmlChar** a = attributes + 5 * i;
        attrs[i].name = name(nullptr, a[0]);
        attrs[i].value = tree_.copy(std::string_view(reinterpret_cast<const char*>(a[3]),
                                                     static_cast<size_t>(a[4] - a[3])));
      }
      node->attrs = attrs;
    }
    element->_private = node;
  }

  // Called when an element of the document (not of an entity's content) ends.
  void elementEnded(xmlNode* element) {
    TNode* node = copyElement(element);
    xmlFreeNodeList(element->children);
    element->children = element->last = nullptr;
    xmlFreePropList(element->properties);
    element->properties = nullptr;
    element->_private = node;
  }

  // The document's own children, and every entity referred to anywhere.
  void finish(xmlDoc* doc) {
    tree_.document.children = copyList(doc->children);
    tree_.uri = doc->URL ? reinterpret_cast<const char*>(doc->URL) : "";
    tree_.documentType = doc->intSubset || doc->extSubset;
    for (xmlNode* n = doc->children; n; n = n->next) {
      if (n->type == XML_DTD_NODE || n->type == XML_DOCUMENT_TYPE_NODE) tree_.documentType = true;
    }
    // Entity contents may refer to further entities: the list grows while it
    // is resolved.
    for (size_t i = 0; i < references_.size(); ++i) {
      TNode* node = references_[i];
      node->entity = entityFor(xmlGetDocEntity(doc, reinterpret_cast<const xmlChar*>(node->name)));
    }
  }

 private:
  const TEntity* entityFor(xmlEntity* entity) {
    if (!entity) return nullptr;
    auto found = entities_.find(entity);
    if (found != entities_.end()) return found->second;
    auto* kept = tree_.make<TEntity>();
    entities_.emplace(entity, kept);
    if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
      kept->kind = TEntity::Predefined;
      kept->content = tree_.copy(entity->content);
    } else if (entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
      kept->kind = TEntity::Internal;
      kept->children = copyList(entity->children);
    }
    return kept;
  }

  TNode* copyList(xmlNode* first) {
    TNode* head = nullptr;
    TNode** tail = &head;
    for (xmlNode* n = first; n; n = n->next) {
      *tail = copyNode(n);
      tail = &(*tail)->next;
    }
    return head;
  }

  TNode* copyNode(xmlNode* n) {
    if (n->type == XML_ELEMENT_NODE) {
      return n->_private ? static_cast<TNode*>(n->_private) : copyElement(n);
    }
    auto* node = tree_.make<TNode>();
    node->type = static_cast<uint8_t>(n->type);
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
        node->content = tree_.copy(n->content);
        break;
      case XML_PI_NODE:
        node->name = tree_.intern(reinterpret_cast<const char*>(n->name));
        node->content = tree_.copy(n->content);
        break;
      case XML_ENTITY_REF_NODE:
        node->name = tree_.intern(reinterpret_cast<const char*>(n->name));
        references_.push_back(node);
        break;
      default:
        if (n->name) node->name = tree_.copy(n->name);
        break;
    }
    return node;
  }

  // An element of the document is made when it starts; one from an entity's
  // content when it is copied.
  TNode* copyElement(xmlNode* element) {
    TNode* node = element->_private ? static_cast<TNode*>(element->_private) : newElement(element);
    if (element->properties) node->attrs = copyAttributes(element->properties);
    node->children = copyList(element->children);
    return node;
  }

  TNode* newElement(xmlNode* element) {
    auto* node = tree_.make<TNode>();
    node->type = XML_ELEMENT_NODE;
    node->name = name(element->ns, element->name);
    // Lines past 65535 are kept aside while the element starts.
    node->line = element->line < USHRT_MAX
                     ? element->line
                     : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(element->psvi));
    return node;
  }

  const TAttr* copyAttributes(xmlAttr* first) {
    uint32_t count = 0;
    for (xmlAttr* a = first; a; a = a->next) ++count;
    auto* attrs = tree_.make<TAttr>(count + 1);
    TAttr* attr = attrs;
    for (xmlAttr* a = first; a; a = a->next, ++attr) {
      attr->name = name(a->ns, a->name);
      const xmlNode* value = a->children;
      if (!value) {
        attr->value = "";
      } else if (value->type == XML_TEXT_NODE && !value->next) {
        attr->value = value->content ? tree_.copy(value->content) : "";
      } else {
        attr->value = nullptr;
        tree_.attributeLists.emplace(attr, copyList(a->children));
      }
    }
    return attrs;
  }

  TTree& tree_;
  xmlParserCtxtPtr ctxt_;
  const TFileInput* input_;
  std::string heldBlanks_;
  int spaceDepth_ = 0;  // of the element whose blank mark was changed; 0 for none

  void restoreSpace() {
    if (spaceDepth_ > 0 && ctxt_->spaceNr == spaceDepth_ && ctxt_->spaceTab) {
      ctxt_->spaceTab[spaceDepth_ - 1] = -1;
    }
    spaceDepth_ = 0;
  }
  std::vector<TNode*> references_;  // named by our copy: libxml2's may be freed
  std::unordered_map<const xmlEntity*, TEntity*> entities_;
  std::unordered_map<const xmlChar*, const char*> byPointer_;
};

// The parse running on this thread. Entity contents are parsed with contexts
// of their own; their elements belong to the entity and are left alone.
thread_local TBuilder* activeBuilder = nullptr;

// The builder of the document being parsed, when the event is the document's.
TBuilder* builderOf(void* ctx) {
  return activeBuilder && static_cast<xmlParserCtxtPtr>(ctx) == activeBuilder->context()
             ? activeBuilder
             : nullptr;
}

// Any event but text settles held blanks: their rest was layout.
void settleBlanks(void* ctx) {
  if (TBuilder* builder = builderOf(ctx)) builder->dropBlanks();
}

void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                  int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                  const xmlChar** attributes) {
  settleBlanks(ctx);
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  TBuilder* builder = builderOf(ctx);
  const bool direct = builder && nbAttributes > 0 && nbDefaulted == 0 &&
                      builder->plainAttributes(attributes, nbAttributes);
  xmlNode* parent = ctxt->node;
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces,
                        direct ? 0 : nbAttributes, direct ? 0 : nbDefaulted,
                        direct ? nullptr : attributes);
  xmlNode* element = ctxt->node;
  if (!builder || !element || element == parent) return;
  if (ctxt->input && ctxt->input->line >= USHRT_MAX) {
    element->psvi = reinterpret_cast<void*>(static_cast<uintptr_t>(ctxt->input->line));
  }
  builder->elementStarted(element, attributes, direct ? nbAttributes : 0);
}

void endElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  settleBlanks(ctx);
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  xmlNode* element = ctxt->node;
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
  TBuilder* builder = builderOf(ctx);
  if (builder && element && element->type == XML_ELEMENT_NODE && !ctxt->disableSAX) {
    builder->elementEnded(element);
  }
}

void characters(void* ctx, const xmlChar* text, int length) {
  if (TBuilder* builder = builderOf(ctx)) {
    if (builder->holdBlanks(text, length)) return;
    builder->releaseBlanksAsText();
  }
  xmlSAX2Characters(ctx, text, length);
}

void comment(void* ctx, const xmlChar* value) {
  settleBlanks(ctx);
  xmlSAX2Comment(ctx, value);
}

void processingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
  settleBlanks(ctx);
  xmlSAX2ProcessingInstruction(ctx, target, data);
}

void reference(void* ctx, const xmlChar* name) {
  settleBlanks(ctx);
  xmlSAX2Reference(ctx, name);
}

void cdataBlock(void* ctx, const xmlChar* value, int length) {
  settleBlanks(ctx);
  xmlSAX2CDataBlock(ctx, value, length);
}

struct TErrorCollector {
  std::string message;
  int line = 0;
};

void collectError(void* data, xmlError* error) {
  auto* collector = static_cast<TErrorCollector*>(data);
  if (error && error->level >= XML_ERR_ERROR && collector->message.empty()) {
    collector->message = trimText(error->message ? error->message : "");
    collector->line = error->line;
  }
}

// No external entity, DTD or other resource is ever loaded while parsing.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}

// Installs the refusing loader, the error collector and the tree builder for
// one parse.
class TParseGuard {
 public:
  TParseGuard(TErrorCollector& collector, TBuilder& builder)
      : previousLoader_(xmlGetExternalEntityLoader()), previousBuilder_(activeBuilder) {
    xmlSetExternalEntityLoader(refuseExternalEntity);
    xmlSetStructuredErrorFunc(&collector, collectError);
    activeBuilder = &builder;
  }
  ~TParseGuard() {
    activeBuilder = previousBuilder_;
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetExternalEntityLoader(previousLoader_);
  }
  TParseGuard(const TParseGuard&) = delete;
  TParseGuard& operator=(const TParseGuard&) = delete;

 private:
  xmlExternalEntityLoader previousLoader_;
  TBuilder* previousBuilder_;
};

struct TContextDeleter {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
struct TDocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Parses with `read` (given the context and the options, returns libxml2's
// document or none) into a new tree.
template <typename Read>
std::unique_ptr<TTree> parseWith(const std::string& uri, const TFileInput* input, Read read) {
  xmlInitParser();
  auto tree = std::make_unique<TTree>();
  std::unique_ptr<xmlParserCtxt, TContextDeleter> ctxt(xmlNewParserCtxt());
  if (!ctxt || !ctxt->sax) throw EDomError("Out of memory while parsing " + uri);
  ctxt->sax->startElementNs = startElement;
  ctxt->sax->endElementNs = endElement;
  ctxt->sax->characters = characters;
  ctxt->sax->comment = comment;
  ctxt->sax->processingInstruction = processingInstruction;
  ctxt->sax->reference = reference;
  ctxt->sax->cdataBlock = cdataBlock;
  TErrorCollector collector;
  TBuilder builder(*tree, ctxt.get(), input);
  std::unique_ptr<xmlDoc, TDocDeleter> doc;
  {
    TParseGuard guard(collector, builder);
    // No XML_PARSE_NOENT (entities stay references), no DTD loading, no
    // network, and no XML_PARSE_HUGE so the parser's entity-expansion limits
    // stay on. The layout blanks between records are not kept (blanks that
    // are an element's whole content are).
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;
    doc.reset(read(ctxt.get(), options));
    if (doc) builder.finish(doc.get());
  }
  if (!doc) {
    std::string message =
        collector.message.empty() ? "Document is not well-formed" : collector.message;
    if (collector.line > 0)
      message += " (" + uri + ", line " + std::to_string(collector.line) + ")";
    throw EDomError(message);
  }
  return tree;
}

bool isBlankByte(char c) {
  // Also 0: a blank in UTF-16 is two bytes, one of them 0.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

int readFile(void* context, char* out, int length) {
  auto* in = static_cast<TFileInput*>(context);
  const size_t wanted = static_cast<size_t>(length);
  // Hold more than libxml2 asks for, to see what follows the piece.
  while (!in->atEnd && in->end - in->begin <= wanted) {
    if (in->begin > 0) {
      std::memmove(in->buffer.data(), in->buffer.data() + in->begin, in->end - in->begin);
      in->end -= in->begin;
      in->begin = 0;
    }
    if (in->buffer.size() < wanted + 65536) in->buffer.resize(wanted + 65536);
    ssize_t got;
    do {
      got = ::read(in->fd, in->buffer.data() + in->end, in->buffer.size() - in->end);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      in->failed = true;
      return -1;
    }
    if (got == 0) in->atEnd = true;
    in->end += static_cast<size_t>(got);
  }
  size_t n = std::min(wanted, in->end - in->begin);
  if (in->begin + n < in->end) {
    size_t cut = n;
    while (cut > 0 && isBlankByte(in->buffer[in->begin + cut - 1])) --cut;
    // A run of blanks longer than the piece: all of it but its last blank,
    // so that a rest of the run follows.
    n = cut > 0 ? cut : std::max<size_t>(n - 1, 1);
  }
  if (n > 0) std::memcpy(out, in->buffer.data() + in->begin, n);
  in->begin += n;
  return static_cast<int>(n);
}

}  // namespace

bool TDomNode::isElement() const { return node_ && node_->type == XML_ELEMENT_NODE; }

std::string TDomNode::nodeName() const {
  if (!node_) return {};
  switch (node_->type) {
    case XML_ELEMENT_NODE:
      return node_->name;
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
      return "#document";
    default:
      // Entity references, processing instructions, the document type.
      return node_->name ? node_->name : "";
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

long TDomNode::line() const { return isElement() ? static_cast<long>(node_->line) : 0; }

std::string TDomNode::documentUri() const { return tree_ ? tree_->uri : std::string(); }

TDomNodeList TDomNode::childNodes() const {
  TDomNodeList list;
  if (!node_) return list;
  if (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE) return list;
  for (const TNode* n = node_->children; n; n = n->next) list.emplace_back(tree_, n);
  return list;
}

bool TDomNode::hasChildNodes() const {
  if (!node_) return false;
  if (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE) return false;
  return node_->children != nullptr;
}

TDomNode TDomNode::firstChildElement() const {
  if (!hasChildNodes()) return TDomNode();
  for (const TNode* n = node_->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) return TDomNode(tree_, n);
  }
  return TDomNode();
}

bool TDomNode::hasAttributes() const { return isElement() && node_->attrs; }

std::optional<std::string> TDomNode::attribute(const std::string& name) const {
  if (!isElement()) return std::nullopt;
  if (!node_->attrs) return std::nullopt;
  for (const TAttr* a = node_->attrs; a->name; ++a) {
    if (name != a->name) continue;
    if (a->value) return std::string(a->value);
    std::string value;
    appendText(tree_->attributeLists.at(a), value, 0);
    return value;
  }
  return std::nullopt;
}

std::string TDomNode::text() const {
  if (!node_) return {};
  std::string out;
  if (node_->type == XML_TEXT_NODE || node_->type == XML_CDATA_SECTION_NODE) {
    if (node_->content) out = node_->content;
  } else if (node_->type == XML_ELEMENT_NODE) {
    appendText(node_->children, out, 0);
  }
  return trimText(out);
}

TDomDocument::TDomDocument(std::unique_ptr<TTree> tree) : tree_(std::move(tree)) {}

TDomDocument::~TDomDocument() = default;

std::unique_ptr<TDomDocument> TDomDocument::parseFile(const std::string& fileName) {
  TFileInput input;
  input.fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (input.fd < 0) {
    throw EFileOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  }
  // Streamed: the file is never held whole next to libxml2's own buffer.
  std::unique_ptr<TTree> tree;
  try {
    tree = parseWith(fileName, &input, [&](xmlParserCtxtPtr ctxt, int options) {
      return xmlCtxtReadIO(ctxt, readFile, nullptr, &input, fileName.c_str(), nullptr, options);
    });
  } catch (const EDomError&) {
    if (input.failed) throw EFileOpenError("Cannot read file \"" + fileName + "\".");
    throw;
  }
  if (input.failed) throw EFileOpenError("Cannot read file \"" + fileName + "\".");
  return std::unique_ptr<TDomDocument>(new TDomDocument(std::move(tree)));
}

std::unique_ptr<TDomDocument> TDomDocument::parseText(const std::string& text,
                                                      const std::string& uri) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) throw EDomError("File too large: " + uri);
  auto tree = parseWith(uri, nullptr, [&](xmlParserCtxtPtr ctxt, int options) {
    return xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), uri.c_str(),
                             nullptr, options);
  });
  return std::unique_ptr<TDomDocument>(new TDomDocument(std::move(tree)));
}

bool TDomDocument::hasDocumentType() const { return tree_->documentType; }

namespace {

void normalizeChildren(TTree& tree, TNode* parent) {
  TNode** link = &parent->children;
  while (TNode* n = *link) {
    if (n->type == XML_TEXT_NODE) {
      if (n->next && n->next->type == XML_TEXT_NODE) {
        // The whole run is joined at once.
        std::string joined;
        TNode* after = n;
        for (; after && after->type == XML_TEXT_NODE; after = after->next) {
          if (after->content) joined += after->content;
        }
        n->content = tree.copy(joined);
        n->next = after;
      }
      if (!n->content || !*n->content) {
        *link = n->next;
        continue;
      }
    } else if (n->type == XML_ELEMENT_NODE) {
      normalizeChildren(tree, n);
    }
    link = &n->next;
  }
}

}  // namespace

void TDomDocument::normalize() { normalizeChildren(*tree_, &tree_->document); }

std::string TDomDocument::uri() const { return tree_->uri; }

TDomNode TDomDocument::node() const { return TDomNode(tree_.get(), &tree_->document); }

TDomNode TDomDocument::documentElement() const {
  for (const TNode* n = tree_->document.children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) return TDomNode(tree_.get(), n);
  }
  return TDomNode();
}
