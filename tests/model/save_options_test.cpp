/*
 * Checks which path a save is given: the counter that steps past taken names, automatic names with
 * a time stamp, typed names and their refusal, and the paired names for band monitoring. The
 * fixture supplies a temporary folder, default options pointing at it and a fixed time, so
 * expected paths can be written out in full. Earlier saves are imitated by creating one-byte files
 * and asking for the name again. One further test lets the program die in a child process and
 * reads the log file it leaves behind.
 */
#include "model/save_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/log.h"
#include "temp_folder.h"

namespace tarmel {
namespace {

namespace fs = std::filesystem;

// Members are built in declaration order, so folder_ has to stand before dir_, which takes its
// path. options_ starts empty and gets its defaults in SetUp, before each test body.
class SaveOptionsFiles : public ::testing::Test {
  protected:
    void SetUp() override { options_ = default_save_options(dir_); }
    // The temporary stream closes at the end of the statement, so the file is on disk when touch
    // returns and the next name lookup finds it.
    void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }

    // 2026-03-14 09:00:00 UTC, shown at +01:00.
    platform::LocalDateTime now_{
        std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + std::chrono::hours{9},
        std::chrono::hours{1}};
    testing::TempFolder folder_{"tarmel_save_options"};
    const fs::path dir_ = folder_.path();
    SaveOptions options_;
};

// The stop comes before the window opens: besides the panic record in the log file, the message
// stands on standard error, where whoever started the program can see it.
TEST(SaveOptionsDefaults, NoDocumentsFolderStopsTheProgramAndSaysSo) {
    const testing::TempFolder folder("tarmel_save_options_stop");
    const fs::path& dir = folder.path();
    // EXPECT_DEATH runs its block in a child process. Nothing the block changes in memory reaches
    // this test, so the log file in the folder is the evidence read afterwards.
    EXPECT_DEATH(
        {
            if (!log::start_file_logging(dir, {}, log::LogFilter{})) {
                // If logging cannot start, the child still dies but without the expected text, so
                // the test fails instead of passing for the wrong reason.
                std::abort();
            }
            panic::install_hook();
            default_save_options(std::nullopt);
        },
        "Could not find Documents folder");
    // Lines from every file in the folder are pooled, so the count below also catches a second
    // record written to another file.
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
    }
    // This has to be an ASSERT: the checks below read lines[0], which does not exist when nothing
    // was logged.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" ERROR [panic] "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("panicked at 'Could not find Documents folder'"), std::string::npos)
        << lines[0];
}

TEST(SaveOptionsEnums, CharactersAndExtensions) {
    EXPECT_EQ(delimiter_char(Delimiter::Tab), '\t');
    EXPECT_EQ(delimiter_char(Delimiter::Space), ' ');
    EXPECT_EQ(delimiter_char(Delimiter::Comma), ',');
    EXPECT_EQ(delimiter_char(Delimiter::Semicolon), ';');
    EXPECT_EQ(extension(FileFormat::Json), "json");
    EXPECT_EQ(extension(FileFormat::Csv), "csv");
    EXPECT_EQ(extension(FileFormat::Mat), "mat");
    // The word is the plural that goes into file names, as in VESK-Spectra, and not the
    // enumerator's own name.
    EXPECT_EQ(kind_word(FileKind::Spectrum), "Spectra");
    EXPECT_EQ(kind_word(FileKind::MultiSpectra), "MultiSpectra");
}

TEST_F(SaveOptionsFiles, UniquePathCountsPastFilesAndFolders) {
    EXPECT_EQ(unique_file_path(dir_, "report", "csv"), dir_ / "report.csv");
    touch("report.csv");
    touch("report(1).csv");
    // report.csv and report(1).csv are both taken, so the counter moves on to 2.
    EXPECT_EQ(unique_file_path(dir_, "report", "csv"), dir_ / "report(2).csv");

    // A folder occupies a name just as a file does, so data.csv is passed over although no such
    // file exists.
    fs::create_directory(dir_ / "data.csv");
    EXPECT_EQ(unique_file_path(dir_, "data", "csv"), dir_ / "data(1).csv");

    // An empty stem leaves just the extension, and the counter still goes in front of the dot.
    EXPECT_EQ(unique_file_path(dir_, "", "csv"), dir_ / ".csv");
    touch(".csv");
    EXPECT_EQ(unique_file_path(dir_, "", "csv"), dir_ / "(1).csv");
}

TEST_F(SaveOptionsFiles, AutomaticNamesCarryKindAndTimeStampAndNeverReuseAName) {
    // The defaults name files automatically and write csv. The stamp shows local time: 09:00 UTC
    // at +01:00 becomes 10-00-00.
    EXPECT_EQ(save_file_path(options_, "Spectra", now_),
              dir_ / "VESK-Spectra_2026-03-14_10-00-00.csv");
    options_.file_format = FileFormat::Json;
    EXPECT_EQ(save_file_path(options_, "MultiSpectra", now_),
              dir_ / "VESK-MultiSpectra_2026-03-14_10-00-00.json");

    // A second save within the same second keeps the earlier file.
    options_.file_format = FileFormat::Csv;
    touch("VESK-Spectra_2026-03-14_10-00-00.csv");
    EXPECT_EQ(save_file_path(options_, "Spectra", now_),
              dir_ / "VESK-Spectra_2026-03-14_10-00-00(1).csv");
}

TEST_F(SaveOptionsFiles, TypedNamesUseTheCounterRule) {
    // With automatic naming off the kind and the time stamp play no part: "Spectra" and now_ are
    // passed but do not appear in the result.
    options_.auto_naming = false;
    options_.file_name = "report";
    touch("report.csv");
    EXPECT_EQ(save_file_path(options_, "Spectra", now_), dir_ / "report(1).csv");
}

TEST_F(SaveOptionsFiles, TypedNamesThatWouldLeaveTheFolderAreRefused) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: refused
    };
    // A slash anywhere refuses the name, while dots do so only when they are the whole name "." or
    // "..". So "..x" is kept as "..x.csv", a backslash counts as an ordinary character, and an
    // empty name gives ".csv".
    const Case cases[] = {
        {"../escape", nullptr}, {"/", nullptr},   {".", nullptr},       {"..", nullptr},
        {"a/b", nullptr},       {"a/", nullptr},  {"..x", "..x.csv"},   {"x..", "x...csv"},
        {"...", "....csv"},     {".x", ".x.csv"}, {"a\\b", "a\\b.csv"}, {"", ".csv"},
    };
    options_.auto_naming = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options_.file_name = c.name;
        // Single saves and band monitoring read different fields. Setting both to the same name
        // shows that they follow the same rule.
        options_.bm_file_name = c.name;
        const auto single = save_file_path(options_, "Spectra", now_);
        const auto band = band_monitoring_names(options_, now_);
        // These stop the test on a mismatch because the lines below read either the value or the
        // error, and the wrong one is not there to read.
        ASSERT_EQ(single.has_value(), c.file != nullptr);
        ASSERT_EQ(band.has_value(), c.file != nullptr);
        if (c.file) {
            EXPECT_EQ(*single, dir_ / c.file);
            EXPECT_EQ(band->band.first_free(), dir_ / c.file);
            EXPECT_EQ(band->raw.first_free().parent_path(), dir_);
            continue;
        }
        const std::string refusal = "Refused the file name \"" + std::string(c.name) +
                                    "\": a typed name must not contain \"/\" or be \".\" or \"..\"";
        EXPECT_EQ(single.error(), refusal);
        EXPECT_EQ(band.error(), refusal);
    }
    // Automatic names are the program's own and never refused.
    options_.auto_naming = true;
    EXPECT_TRUE(save_file_path(options_, "Spectra", now_).has_value());
}

TEST_F(SaveOptionsFiles, BandMonitoringPairs) {
    auto automatic = band_monitoring_names(options_, now_).value();
    EXPECT_EQ(automatic.band.first_free(), dir_ / "VESK-BandMonitoring_2026-03-14_10-00-00.csv");
    EXPECT_EQ(automatic.raw.first_free(), dir_ / "VESK-BandMonitoring_raw_2026-03-14_10-00-00.csv");

    // No band monitoring name has been typed yet, so the pair consists of the bare extension and
    // the bare _raw suffix.
    options_.auto_naming = false;
    auto empty = band_monitoring_names(options_, now_).value();
    EXPECT_EQ(empty.band.first_free(), dir_ / ".csv");
    EXPECT_EQ(empty.raw.first_free(), dir_ / "_raw.csv");

    options_.bm_file_name = "x";
    // Each file of the pair is counted for itself. With x.csv taken, the band file becomes
    // x(1).csv while the raw file stays x_raw.csv, so their numbers can differ.
    touch("x.csv");
    auto counted = band_monitoring_names(options_, now_).value();
    EXPECT_EQ(counted.band.first_free(), dir_ / "x(1).csv");
    EXPECT_EQ(counted.raw.first_free(), dir_ / "x_raw.csv");
}

}  // namespace
}  // namespace tarmel
