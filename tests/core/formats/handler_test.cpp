// An extractor's output goes through WriteOutput: in the first pass of a
// run (no bytes wanted where no file is there yet) nothing is made, in the
// second the bytes are written and committed; in both the project log
// lists the name it keeps.

#include "core/formats/handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/platform/error.h"

namespace eitool {
namespace {

// Outputs that record what is done to them.
class RecordingOutputs : public ExtractOutputs {
 public:
  explicit RecordingOutputs(bool wants_bytes) : wants_bytes_(wants_bytes) {}

  std::string Claim(std::string_view folder, std::string_view stem, std::string_view rest,
                    int) override {
    return std::string(folder) + "/" + std::string(stem) + std::string(rest);
  }
  std::unique_ptr<ExtractOutput> Create(const std::string& path) override {
    events.push_back("create " + path);
    return std::make_unique<Output>(*this);
  }
  void MakeFolder(const std::string&) override {}

  std::vector<std::string> events;

 private:
  class Output : public ExtractOutput {
   public:
    explicit Output(RecordingOutputs& outputs) : outputs_(outputs) {}
    bool WantsBytes() const override { return outputs_.wants_bytes_; }
    void Write(std::string_view bytes) override {
      outputs_.events.push_back("write " + std::string(bytes));
    }
    void CopyFrom(FileStream&, std::uint64_t, std::uint64_t,
                  const std::function<void()>&) override {}
    void Commit() override { outputs_.events.push_back("commit"); }

   private:
    RecordingOutputs& outputs_;
  };

  bool wants_bytes_;
};

TEST(WriteOutput, WritesAndCommitsOnlyWhenTheBytesAreWantedAndListsTheNameEitherWay) {
  for (const bool wanted : {false, true}) {
    SCOPED_TRACE(wanted ? "bytes wanted" : "no bytes wanted");
    NullReporter report;
    const std::string work_dir = "work";
    Lines written;
    RecordingOutputs outputs(wanted);
    ExtractContext context{report, work_dir, {}, written, outputs};
    const bool made = WriteOutput(context, "work/A.TIM", "work/A.tim",
                                  [](ExtractOutput& output) { output.Write("bytes"); });
    EXPECT_EQ(made, wanted);
    EXPECT_EQ(written, Lines{"work/A.TIM"});  // the name the log keeps, not the file's spelling
    const std::vector<std::string> expected =
        wanted ? std::vector<std::string>{"create work/A.tim", "write bytes", "commit"}
               : std::vector<std::string>{"create work/A.tim"};
    EXPECT_EQ(outputs.events, expected);
  }
}

TEST(WriteOutput, AFailedWriteIsNeitherCommittedNorListed) {
  NullReporter report;
  const std::string work_dir = "work";
  Lines written;
  RecordingOutputs outputs(true);
  ExtractContext context{report, work_dir, {}, written, outputs};
  EXPECT_THROW(WriteOutput(context, "work/A.txt", [](ExtractOutput&) { throw Error("full"); }),
               Error);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(outputs.events, std::vector<std::string>{"create work/A.txt"});
}

}  // namespace
}  // namespace eitool
