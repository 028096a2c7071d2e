// A fontconfig configuration of a test's own whose only font is DejaVu Sans,
// which has the arrow and the Latin texts but no Japanese: the program then
// names the missing characters on standard error as it starts.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "harness/Spawn.h"

namespace testx {

constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class LatinOnlyFonts {
 public:
  LatinOnlyFonts() : dir_(MakeTempDir("fonts")) {
    const std::string fonts = dir_ + "/fonts";
    if (mkdir(fonts.c_str(), 0700) != 0 ||
        symlink(kLatinFont, (fonts + "/DejaVuSans.ttf").c_str()) != 0) {
      throw std::runtime_error("cannot set up " + fonts);
    }
    std::ofstream(dir_ + "/fonts.conf") << "<?xml version=\"1.0\"?>\n"
                                        << "<fontconfig>\n"
                                        << "  <dir>" << fonts << "</dir>\n"
                                        << "  <cachedir>" << dir_ << "/cache</cachedir>\n"
                                        << "</fontconfig>\n";
  }
  ~LatinOnlyFonts() { RemoveTempDir(dir_); }
  LatinOnlyFonts(const LatinOnlyFonts&) = delete;
  LatinOnlyFonts& operator=(const LatinOnlyFonts&) = delete;

  std::string Environment() const { return "FONTCONFIG_FILE=" + dir_ + "/fonts.conf"; }

 private:
  std::string dir_;
};

}  // namespace testx
