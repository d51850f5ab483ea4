#pragma once

// A data file as plain text, for tests that check what a save wrote: the header lines and the
// rows of values split at the tab, read back without the program's own reader.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarmel::testing {

struct PlainFile {
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;
};

inline PlainFile read_plain(const std::filesystem::path& path) {
    PlainFile file;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#") && file.rows.empty()) {
            file.header.push_back(line);
            continue;
        }
        std::vector<double> values;
        std::size_t start = 0;
        while (!line.empty() && start <= line.size()) {
            const std::size_t tab = std::min(line.find('\t', start), line.size());
            values.push_back(std::stod(line.substr(start, tab - start)));
            start = tab + 1;
        }
        file.rows.push_back(std::move(values));
    }
    return file;
}

}  // namespace tarmel::testing
