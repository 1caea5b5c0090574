// The scan's own entries: the "!" question and the "$" script, acted on where they stand in the archive.
#include <gtest/gtest.h>

#include "archive/walk.h"
#include "test_stream.h"
#include "test_support.h"

namespace {

class ScanCaptureTest : public CoreTest {
 protected:
  bool Scan(const std::vector<TestEntry>& entries) {
    UseAsModule(WriteInstallerImage(EncodeArchive(entries)));
    return WalkArchive(nullptr, Pass::Scan);
  }
};

TestEntry Text(const std::string& name, const std::string& text) {
  return MakeFileEntry("", name, Bytes(text.begin(), text.end()));
}

TEST_F(ScanCaptureTest, QuestionAnsweredYesLetsTheScanSucceed) {
  host::QueueAnswer(MessageAnswer::Yes);
  EXPECT_TRUE(Scan({Text("!", "Install the demo?"), Text("a.txt", "a")}));
  ASSERT_EQ(host::Messages().size(), 1u);
  EXPECT_EQ(host::Messages()[0].text, "Install the demo?");
  EXPECT_EQ(host::Messages()[0].caption, "Setup");
  EXPECT_EQ(host::Messages()[0].kind, MessageKind::ArchiveQuestion);
  EXPECT_EQ(host::Messages()[0].owner, nullptr);
}

TEST_F(ScanCaptureTest, NoFailsTheScanAtTheNextOwnEntryWithoutActingOnIt) {
  host::QueueAnswer(MessageAnswer::No);
  EXPECT_FALSE(Scan({Text("!", "First?"), Text("a.txt", "a"), Text("!", "Second?"), Text("$", "$WindowTitle=X")}));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"First?"});
  EXPECT_STREQ(Work->WindowTitle, "Setup");
  EXPECT_EQ(Work->CaptureMode, CaptureNone);
}

TEST_F(ScanCaptureTest, NoWithoutAFurtherOwnEntryFailsAtTheEnd) {
  host::QueueAnswer(MessageAnswer::No);
  EXPECT_FALSE(Scan({Text("!", "Go?"), Text("a.txt", "a")}));
}

TEST_F(ScanCaptureTest, ScriptBeforeTheQuestionChangesItsCaptionAfterItDoesNot) {
  EXPECT_TRUE(Scan({Text("$", "$WindowTitle=Scripted\r\n"), Text("!", "Q1"), Text("$", "$WindowTitle=Later")}));
  ASSERT_EQ(host::Messages().size(), 1u);
  EXPECT_EQ(host::Messages()[0].caption, "Scripted");
  EXPECT_STREQ(Work->WindowTitle, "Later");
}

TEST_F(ScanCaptureTest, SeveralQuestionsAreAskedInTurn) {
  EXPECT_TRUE(Scan({Text("!", "One"), Text("!", "Two")}));
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"One", "Two"}));
}

TEST_F(ScanCaptureTest, OnlyTheExactNamesAreOwnEntries) {
  EXPECT_TRUE(Scan({MakeFileEntry("sub\xFF", "!", {'x'}), Text("!x", "no"), Text("$$", "$WindowTitle=No")}));
  EXPECT_TRUE(host::Messages().empty());
  EXPECT_STREQ(Work->WindowTitle, "Setup");
}

TEST_F(ScanCaptureTest, DamagedQuestionOrScriptIsACrcErrorAndNotActedOn) {
  // A long text whose crc covers only what the capture keeps is damaged too.
  const std::string longText(2000, 'q');
  struct Case {
    const char* name;
    TestEntry entry;
  };
  TestEntry question = Text("!", "Install?");
  question.ForcedDataCrc = static_cast<uint16_t>(EntryDataCrc(question) ^ 0x0100);
  TestEntry script = Text("$", "$WindowTitle=Damaged\r\n$Command=evil.exe");
  script.ForcedDataCrc = static_cast<uint16_t>(EntryDataCrc(script) ^ 0x0001);
  TestEntry longQuestion = Text("!", longText);
  longQuestion.ForcedDataCrc = Crc16(reinterpret_cast<const uint8_t*>(longText.data()), 1023);
  TestEntry packed = Text("$", "$WindowTitle=Packed");
  packed.MethodId = "-lh5-";
  packed.PackedData = EncodeAsLiterals(Bytes{'$', 'W', 'i', 'n', 'd', 'o', 'w', 'T', 'i', 't', 'l', 'e', '=', 'X'});
  const Case cases[] = {{"question", question}, {"script", script}, {"long question", longQuestion}, {"packed script", packed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::Reset();
    Work->Settings.Command[0] = 0;
    EXPECT_FALSE(Scan({Text("a.txt", "a"), c.entry, Text("!", "Later?")}));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"\"" + std::string(Work->ModulePath) + "\" CRC ERROR"});
    EXPECT_STREQ(Work->WindowTitle, "Setup");
    EXPECT_STREQ(Work->Settings.Command, "");
    EXPECT_EQ(Work->CaptureMode, CaptureNone);
  }
}

TEST_F(ScanCaptureTest, SoundTextsOfSeveralChunksAndPackedTextsPass) {
  // The crc runs over both chunks; the question is the text of the last one.
  Bytes twoChunks(65536, 'x');
  for (char c : std::string("Second?")) twoChunks.push_back(static_cast<uint8_t>(c));
  TestEntry question = MakeFileEntry("", "!", twoChunks);
  const std::string text = "$WindowTitle=Packed\r\n";
  TestEntry script = Text("$", text);
  script.MethodId = "-lh7-";
  script.PackedData = EncodeAsLiterals(Bytes(text.begin(), text.end()), Lh7);
  EXPECT_TRUE(Scan({script, question}));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Second?"});
  EXPECT_STREQ(Work->WindowTitle, "Packed");
}

// A question whose data in the archive is longer than what its decoding reads.
TestEntry QuestionWithUnusedData(const std::string& method, const Bytes& unused) {
  TestEntry question = Text("!", "Ask");
  question.MethodId = method;
  question.PackedData = method == "-lh0-" ? question.Data : EncodeAsLiterals(question.Data);
  question.PackedData->insert(question.PackedData->end(), unused.begin(), unused.end());
  return question;
}

TEST_F(ScanCaptureTest, TheNextHeaderFollowsTheCompressedSizeWhereverTheDecodingStopped) {
  // A stored copy reads the uncompressed size; a stream may end long before the compressed size, in zeros
  // that read as the end marker or in bytes that read as a broken header.
  Bytes junk(20000);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 7 + 1);
  struct Case {
    const char* name;
    TestEntry question;
  };
  const Case cases[] = {{"stored, two bytes more", QuestionWithUnusedData("-lh0-", {0x10, 0x00})},
                        {"-lh5-, 20,000 zeros more", QuestionWithUnusedData("-lh5-", Bytes(20000, 0))},
                        {"-lh5-, 20,000 other bytes more", QuestionWithUnusedData("-lh5-", junk)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::Reset();
    EXPECT_TRUE(Scan({c.question, Text("$", "$WindowTitle=After"), Text("a.txt", "a")}));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Ask"});
    EXPECT_STREQ(Work->WindowTitle, "After");
  }
}

TEST_F(ScanCaptureTest, DataThatEndsPastTheFileIsUnexpectedEofAfterDecoding) {
  // The decoding needs only the first bytes; the end of the data lies beyond the file's end.
  TestEntry question = QuestionWithUnusedData("-lh5-", Bytes(20000, 0));
  question.ForcedCompressedSize = static_cast<uint32_t>(question.PackedData->size() + 100000);
  EXPECT_FALSE(Scan({question, Text("$", "$WindowTitle=After")}));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"\"" + std::string(Work->ModulePath) + "\" Unexpeted EOF"});
  EXPECT_STREQ(Work->WindowTitle, "Setup");
}

}  // namespace
