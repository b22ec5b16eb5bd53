// The presentation document as a DOM tree: a safe parse of the file and a
// borrowed node view with the few operations the parser and the translator use
// (names, types, children, attributes by name, text content).
//
// Parsing never touches the network and never loads or substitutes external
// entities; internal entity references stay references and are expanded only
// when text is read, within a size budget.
//
// The tree is our own compact copy: a large presentation's records sit in a
// few large blocks instead of a million small allocations, and the file is
// read as a stream, never held whole in memory.
#pragma once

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

namespace dom {
struct TNode;
class TTree;
}  // namespace dom

class TDomNode;
using TDomNodeList = std::vector<TDomNode>;

class TDomNode {
 public:
  TDomNode() = default;
  TDomNode(const dom::TTree* tree, const dom::TNode* node) : tree_(tree), node_(node) {}

  explicit operator bool() const { return node_ != nullptr; }

  bool isElement() const;
  // DOM names: the tag for elements, "#text", "#comment", "#document", ...
  std::string nodeName() const;
  // "ntElement_Node", "ntText_Node", "ntDocument_Node", ...
  std::string nodeTypeName() const;
  // The line of the file an element starts on; 0 for other nodes.
  long line() const;
  // The name of the file the node was read from.
  std::string documentUri() const;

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
  const dom::TTree* tree_ = nullptr;
  const dom::TNode* node_ = nullptr;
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
  TDomNode node() const;
  TDomNode documentElement() const;

 private:
  explicit TDomDocument(std::unique_ptr<dom::TTree> tree);
  std::unique_ptr<dom::TTree> tree_;
};
