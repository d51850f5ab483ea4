// Arbitrary file content through the data-file reader: it must return a file or an error, never
// crash, and every row it returns must hold at least one number other than NaN.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/load_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    auto file = tarmel::parse_data_text(content);
    if (file) {
        for (const auto& row : file->rows) {
            if (!row) {
                continue;
            }
            bool any = false;
            for (double v : *row) {
                any = any || !std::isnan(v);
            }
            if (!any) {
                std::abort();
            }
        }
    }
    // The row parser on its own, with each delimiter the reader can detect.
    for (char delimiter : {'\t', ' ', ';', ','}) {
        (void)tarmel::parse_row(content, delimiter);
    }
    (void)tarmel::header_value(content);
    return 0;
}
