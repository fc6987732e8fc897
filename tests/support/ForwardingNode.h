// A node of another implementation for the tests: it passes every call on to a
// node it wraps (of this library, as a rule), so that a test can change one
// call and see how the library copes with nodes it did not make.
#pragma once

#include "quarn/burner/IDataFile.h"
#include "quarn/burner/ReferenceCounted.h"

namespace testsupport {

class ForwardingNode : public quarn::burner::IDataFile {
 public:
  using IDataFile = quarn::burner::IDataFile;

  std::int32_t GetSourceKind() override { return inner_->GetSourceKind(); }
  void SetSourceKind(std::int32_t kind) override { inner_->SetSourceKind(kind); }
  bool IsFolder() override { return inner_->IsFolder(); }
  void SetFolder(bool folder) override { inner_->SetFolder(folder); }
  const char* GetSourcePath() override { return inner_->GetSourcePath(); }
  const char* GetName() override { return inner_->GetName(); }
  void SetSize(std::int64_t bytes) override { inner_->SetSize(bytes); }
  IDataFile* CloneNode(std::int32_t flags) override { return inner_->CloneNode(flags); }
  IDataFile* FindByPath(const char* path, std::int32_t flags) override { return inner_->FindByPath(path, flags); }
  quarn::burner::IDataFileList* GetChildren() override { return inner_->GetChildren(); }
  void Release() override {
    if (DecrementRef() == 0) delete this;
  }
  quarn::burner::IDataStream* GetStream() override { return inner_->GetStream(); }
  void* GetStreamContext() override { return inner_->GetStreamContext(); }
  void SetName(const char* name) override { inner_->SetName(name); }
  void SetSourcePath(const char* path) override { inner_->SetSourcePath(path); }
  void SetStream(quarn::burner::IDataStream* stream, void* context) override { inner_->SetStream(stream, context); }
  std::int64_t GetSize() override { return inner_->GetSize(); }
  std::int64_t GetModificationTime() override { return inner_->GetModificationTime(); }
  void SetModificationTime(std::int64_t seconds) override { inner_->SetModificationTime(seconds); }

 protected:
  explicit ForwardingNode(IDataFile* inner) : inner_(quarn::Ref<IDataFile>::Share(inner)) {}
  ~ForwardingNode() override = default;
  IDataFile* inner() const { return inner_.get(); }

 private:
  quarn::Ref<IDataFile> inner_;
};

}  // namespace testsupport
