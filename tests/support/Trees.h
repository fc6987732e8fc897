// Small data-disc trees for tests: a stream over bytes held in memory, nodes on
// such streams or on files on disk, and folders built from "/"-separated paths.
//
// Every function returns its node with the one reference the factory gave,
// held by a quarn::Ref, so a test that drops its Refs gives everything back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/IDataStream.h"
#include "quarn/burner/ReferenceCounted.h"

namespace testsupport {

// An IDataStream over a byte string, with counters a test can check.
class MemoryStream : public quarn::burner::IDataStream {
 public:
  // A new stream with one reference, held by the result.
  static quarn::Ref<MemoryStream> Make(std::string bytes);

  bool Open(void* context) override;                                            // false while FailOpen is set
  std::int32_t Read(void* buffer, std::int32_t count, void* context) override;  // -1 while FailReads is set
  void Close(void* context) override;
  std::int64_t GetSize(void* context) override;
  bool Seek(std::int64_t position, void* context) override;  // 0 to size
  void Release() override;                                   // destroys at 0

  void FailOpen(bool fail) { failOpen_ = fail; }
  void FailReads(bool fail) { failReads_ = fail; }
  int openCount() const { return openCount_; }
  int closeCount() const { return closeCount_; }
  bool isOpen() const { return open_; }
  void* lastContext() const { return lastContext_; }
  const std::string& bytes() const { return bytes_; }

  // Streams of this class alive in the process (to show none is leaked).
  static int LiveCount();

 private:
  explicit MemoryStream(std::string bytes);
  ~MemoryStream() override;

  std::string bytes_;
  std::int64_t position_ = 0;
  bool open_ = false;
  bool failOpen_ = false;
  bool failReads_ = false;
  int openCount_ = 0;
  int closeCount_ = 0;
  void* lastContext_ = nullptr;
};

using NodeRef = quarn::Ref<quarn::burner::IDataFile>;

// A folder node named `name`.
NodeRef MakeFolder(const std::string& name);
// A file node of source kind 0 on the file at `sourcePath` (UTF-8).
NodeRef MakeDiskFile(const std::string& name, const std::string& sourcePath);
// A file node of source kind 1 over a new MemoryStream holding `bytes`.
NodeRef MakeStreamFile(const std::string& name, std::string bytes, void* context = nullptr);
// A file node of source kind 1 over `stream` (one more reference on it).
NodeRef MakeStreamFile(const std::string& name, quarn::burner::IDataStream* stream, void* context = nullptr);

// Appends `child` to `folder`'s child list; a refused Add fails the current test.
void AddChild(quarn::burner::IDataFile* folder, quarn::burner::IDataFile* child);

// A root folder (named "root") holding stream-backed files at the given
// "/"-free relative paths ("VIDEO_TS/VIDEO_TS.IFO"), in the given order; folders
// on the way are made when first named.
NodeRef MakeStreamTree(const std::vector<std::pair<std::string, std::string>>& files);

// The names of `folder`'s children in list order; a filler shows as
// "<filler N>" with N its size in sectors.
std::vector<std::string> ChildNames(quarn::burner::IDataFile* folder);

// The shape of the tree below `node` on one line: "root[AUDIO_TS[] VIDEO_TS[VIDEO_TS.IFO
// <filler 8> VIDEO_TS.BUP] README.TXT]"; folders with their children in brackets.
std::string DescribeTree(quarn::burner::IDataFile* node);

// The node at `path` below `folder` (FindByPath), null when there is none.
NodeRef Find(quarn::burner::IDataFile* folder, const std::string& path);

}  // namespace testsupport
