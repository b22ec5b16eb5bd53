// asc: compiles ActionScript 2 files into a one-frame movie.
//
//   asc -o OUT.swf [--swf-version N] [--frame-rate R] [--size WxH] [--main CLASS]
//       [--no-constant-pool] [--uncompressed] [--listing] FILE.as [MORE.as ...]
//
// --swf-version is 5 or later (default 8); movies before version 6 are
// written uncompressed. --main CLASS ends the frame script with
// CLASS.main(this), for programs made of classes only.
// Class files become class blocks (base classes first); the top-level
// statements of all files become the frame script, in the order given.
// Files reached only through #include "path" (relative to the file naming
// them) are not given here.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "compiler/lib/aserror.h"
#include "compiler/lib/compiler.h"
#include "swf/errors.h"
#include "swf/stream.h"

namespace {

int Usage(const char* message) {
  if (message) std::cerr << "asc: " << message << "\n";
  std::cerr << "usage: asc -o OUT.swf [--swf-version N] [--frame-rate R] [--size WxH] [--main CLASS] "
               "[--no-constant-pool] [--uncompressed] [--listing] FILE.as [MORE.as ...]\n";
  return 2;
}

bool ParseNumber(const std::string& text, double low, double high, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == 0 && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<std::string> inputs;
  TAsOptions options;
  double frameRate = 24;
  int width = 550, height = 400;
  bool compress = true, listing = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        Usage((std::string(what) + " needs a value").c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    double n = 0;
    if (a == "-o") {
      output = value("-o");
    } else if (a == "--swf-version") {
      if (!ParseNumber(value("--swf-version"), 5, 255, n) || n != static_cast<int>(n))
        return Usage("--swf-version must be a whole number of 5 or more");
      options.SwfVersion = static_cast<uint8_t>(n);
    } else if (a == "--frame-rate") {
      if (!ParseNumber(value("--frame-rate"), 0.01, 255, frameRate)) return Usage("--frame-rate must be in 0.01..255");
    } else if (a == "--size") {
      std::string s = value("--size");
      size_t x = s.find('x');
      double w = 0, h = 0;
      if (x == std::string::npos || !ParseNumber(s.substr(0, x), 1, 8191, w) || !ParseNumber(s.substr(x + 1), 1, 8191, h))
        return Usage("--size must be WxH in pixels");
      width = static_cast<int>(w);
      height = static_cast<int>(h);
    } else if (a == "--main") {
      options.MainClass = value("--main");
    } else if (a == "--no-constant-pool") {
      options.ConstantPool = false;
    } else if (a == "--uncompressed") {
      compress = false;
    } else if (a == "--listing") {
      listing = true;
    } else if (a == "-h" || a == "--help") {
      Usage(nullptr);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty()) return Usage("no input files");
  if (output.empty() && !listing) return Usage("no output file (-o)");
  try {
    TAsCompiler compiler(options);
    for (const std::string& f : inputs) compiler.AddFile(f);
    if (listing) {
      TAsGenerated gen = compiler.Generate();
      for (const TAsClassCode& c : gen.Classes) std::cout << "class " << c.FullName << "\n" << DisassembleAs(c.Code);
      std::cout << "script\n" << DisassembleAs(gen.Script);
      return 0;
    }
    std::vector<uint8_t> movie = compiler.MakeMovie(width, height, static_cast<float>(frameRate), compress);
    TMemoryStream(std::move(movie)).SaveToFile(output);
  } catch (const EAsError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const ESWFError& e) {
    std::cerr << "asc: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "asc: internal error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
