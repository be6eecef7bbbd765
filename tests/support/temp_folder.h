#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes away. Keeps every test off the user's real files.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const {
        return path_ / child;
    }

  private:
    std::filesystem::path path_;
};

// Raw bytes of a file, no line-end translation.
std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace orvanta::test
