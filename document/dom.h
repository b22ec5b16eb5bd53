// The presentation document as a DOM tree: a safe parse of the file and a
// borrowed node view with the few operations the parser and the translator use
// (names, types, children, attributes by name, text content).
//
// Parsing never touches the network and never loads or substitutes external
// entities; internal entity references stay references and are expanded only
// when text is read, within a size budget.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The file cannot be opened or read.
class EFileOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text is not a well-formed document, or reading it exceeded a limit.
class EDomError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TDomNode;
using TDomNodeList = std::vector<TDomNode>;

class TDomNode {
 public:
  TDomNode() = default;
  explicit TDomNode(xmlNode* node) : node_(node) {}

  explicit operator bool() const { return node_ != nullptr; }
  xmlNode* raw() const { return node_; }

  bool isElement() const { return node_ && node_->type == XML_ELEMENT_NODE; }
  // DOM names: the tag for elements, "#text", "#comment", "#document", ...
  std::string nodeName() const;
  // "ntElement_Node", "ntText_Node", "ntDocument_Node", ...
  std::string nodeTypeName() const;

  // The children a DOM walk visits: those of elements and of the document.
  // Entity references are not entered (their content is shared and would be
  // expanded once per reference).
  TDomNodeList childNodes() const;
  bool hasChildNodes() const;
  TDomNode firstChildElement() const;

  bool hasAttributes() const;
  // The attribute's value, or none when the element has no such attribute.
  std::optional<std::string> attribute(const std::string& name) const;
  // Descendant text and character data, comments and processing instructions
  // excluded, with characters of code 32 and below trimmed at both ends.
  std::string text() const;

 private:
  xmlNode* node_ = nullptr;
};

class TDomDocument {
 public:
  ~TDomDocument();
  TDomDocument(const TDomDocument&) = delete;
  TDomDocument& operator=(const TDomDocument&) = delete;

  // UTF-8 unless the file declares its encoding. EFileOpenError or EDomError.
  static std::unique_ptr<TDomDocument> parseFile(const std::string& fileName);
  static std::unique_ptr<TDomDocument> parseText(const std::string& text,
                                                 const std::string& uri = "memory.vaz");

  bool hasDocumentType() const;
  // Merges adjacent text nodes and drops empty ones.
  void normalize();
  std::string uri() const;
  TDomNode node() const { return TDomNode(reinterpret_cast<xmlNode*>(doc_)); }
  TDomNode documentElement() const { return TDomNode(xmlDocGetRootElement(doc_)); }

 private:
  explicit TDomDocument(xmlDoc* doc) : doc_(doc) {}
  xmlDoc* doc_;
};
