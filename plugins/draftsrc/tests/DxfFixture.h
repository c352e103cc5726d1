#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/draftsrc/model/CadDrawing.h"

namespace draftsrc::test {

struct DxfGroup {
    int code = 0;
    std::string value;
};

// Groups from lines "code value" (the value is the rest of the line).
std::vector<DxfGroup> Groups(std::string_view text);

// The groups as a file: ASCII with the given line end, or binary with one-
// or two-byte group codes.
std::string AsciiDxf(const std::vector<DxfGroup>& groups, std::string_view lineEnd = "\n");
std::string BinaryDxf(const std::vector<DxfGroup>& groups, bool twoByteCodes);

// Everything in a drawing as text, for comparing drawings and for clear
// failure messages: tables, the entity list and each block's chain.
std::string Dump(const CadDrawing& drawing);
std::string DumpEntity(const CadDrawing& drawing, const CadEntity& entity);

// The entity list's records by kind.
std::vector<int32_t> EntityKinds(const CadDrawing& drawing);

// A temporary folder removed with the object.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::filesystem::path& path() const { return path_; }
    std::string Write(const std::string& name, std::string_view content) const;

  private:
    std::filesystem::path path_;
};

}  // namespace draftsrc::test
