#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarmel {

// A data file open for one operation, written through an 8192-byte buffer. `finish` flushes and
// closes and reports any error of either; a writer dropped without `finish` closes quietly (only
// error paths do that, which have already reported their error).
class DataWriter {
  public:
    static constexpr std::size_t kBufferSize = 8192;

    // A new file: created when missing, emptied when present.
    static std::expected<DataWriter, std::string> create(const std::filesystem::path& path);
    // An existing file, written at its end; a missing file is an error, it is not created.
    static std::expected<DataWriter, std::string> append(const std::filesystem::path& path);

    DataWriter(DataWriter&& other) noexcept;
    DataWriter& operator=(DataWriter&&) = delete;
    DataWriter(const DataWriter&) = delete;
    DataWriter& operator=(const DataWriter&) = delete;
    ~DataWriter();

    std::expected<void, std::string> write(std::string_view text);
    std::expected<void, std::string> finish();

  private:
    explicit DataWriter(int fd);
    std::expected<void, std::string> write_all(const char* data, std::size_t size);
    std::expected<void, std::string> flush();

    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

}  // namespace tarmel
