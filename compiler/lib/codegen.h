// From syntax trees to AVM1 code: scope analysis (which locals live in
// registers, which are captured by nested functions, what a function must
// preload) and code generation for class blocks and the frame script.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/lib/asm.h"
#include "compiler/lib/ast.h"

// The code of one class: its DoInitAction body.
struct TAsClassCode {
  std::string FullName;  // a.b.C
  TAsCode Code;
};

struct TAsGenerated {
  std::vector<TAsClassCode> Classes;  // base classes before their subclasses
  TAsCode Script;                     // top-level statements of all files, in order
};

// Compiles the files together (classes see each other's members and names)
// for a movie of SWF version swfVersion (5 or later). Throws EAsError for
// constructs that cannot be compiled or that the version does not have.
TAsGenerated GenerateAs(std::vector<std::unique_ptr<TAsFile>>& files, uint8_t swfVersion = 8);
