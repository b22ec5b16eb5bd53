// Recursive-descent parser of ActionScript 2 files.
#pragma once

#include <memory>
#include <string>

#include "compiler/lib/ast.h"

// Parses one source file. Throws EAsError with the file's name and the
// position of the offending token.
std::unique_ptr<TAsFile> ParseAs(const std::string& file, const std::string& text);
