// The copy of the caller's tree into records and the order key that puts the
// DVD-Video files in the order they must lie on the disc.
#include <algorithm>

#include "fileaccess/TextConversion.h"
#include "layout/VideoDVD.h"

using quarn::burner::IDataFile;

bool VideoDVD::CollectNodes(IDataFile* root) {
  IDataFile* copy = root->CloneNode(0);
  if (copy == nullptr) return true;
  records_.push_back(FileRecord{copy, nullptr, 0, 0, 0});
  WalkChildren(copy, root, 1);
  return true;
}

void VideoDVD::WalkChildren(IDataFile* parentCopy, IDataFile* source, std::int32_t depth) {
  quarn::burner::IDataFileList* children = source->GetChildren();
  if (children == nullptr) return;
  // The count is asked again before every turn, as the list may be another
  // implementation's that changes under a stream callback.
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    quarn::Ref<IDataFile> child = quarn::Ref<IDataFile>::Adopt(children->GetAt(i));
    if (!child) continue;
    IDataFile* copy = child->CloneNode(0);
    if (copy == nullptr) continue;
    if (child->IsFolder()) WalkChildren(copy, child.get(), depth + 1);
    child.Reset();
    records_.push_back(FileRecord{copy, parentCopy, 0, depth, 0});
  }
}

void VideoDVD::SortRecords() {
  for (FileRecord& record : records_) {
    const std::u16string name = ToWide(record.node->GetName());
    const std::u16string parentName = record.parent != nullptr ? ToWide(record.parent->GetName()) : u"\\";
    record.orderKey = ComputeOrderKey(name, parentName, record.depth);
  }
  // Stable, so that files outside the DVD-Video patterns keep the caller's order.
  std::stable_sort(records_.begin(), records_.end(),
                   [](const FileRecord& a, const FileRecord& b) { return a.orderKey > b.orderKey; });
  // SetFiller finds a node's record by it, once per file of every title set.
  recordOf_.clear();
  recordOf_.reserve(records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) recordOf_.emplace(records_[i].node, i);
}

namespace {

// True when `text` has at least eight characters and its first eight are `word`.
bool StartsWithWord(const std::u16string& text, const char16_t (&word)[9]) {
  return text.size() >= 8 && text.compare(0, 8, word, 8) == 0;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::int32_t VideoDVD::ComputeOrderKey(const std::u16string& name, const std::u16string& parentName,
                                       std::int32_t depth) {
  if (depth == 0) return 30000;
  if (depth == 1) {
    if (StartsWithWord(name, u"VIDEO_TS")) return 12000;
    if (StartsWithWord(name, u"AUDIO_TS")) return 22000;
    return 0;
  }
  if (depth > 2 || depth < 0) return 0;

  std::int32_t audio = 0;
  if (StartsWithWord(parentName, u"VIDEO_TS")) {
    audio = 0;
  } else if (StartsWithWord(parentName, u"AUDIO_TS")) {
    audio = 1;
  } else {
    return 0;
  }
  if (name.size() != 12) return 0;

  // Title set 0 is the manager (VIDEO_TS.* or AUDIO_TS.*); the others are named
  // VTS_nn_p (ATS_nn_p in the audio folder).
  std::int32_t titleSet = 0;
  std::int32_t part = 0;
  if (!StartsWithWord(name, u"VIDEO_TS") && !StartsWithWord(name, u"AUDIO_TS")) {
    const char16_t lead = audio == 1 ? u'A' : u'V';
    if (name[0] != lead || name[1] != u'T' || name[2] != u'S' || name[3] != u'_' || !IsDigit(name[4]) ||
        !IsDigit(name[5]) || name[6] != u'_' || !IsDigit(name[7])) {
      return 0;
    }
    titleSet = 10 * (name[4] - u'0') + (name[5] - u'0');
    part = name[7] - u'0';
  }

  // Each title set owns a block of 12 keys: information file, video objects 0 to
  // 9, backup copy.
  const std::u16string ext = name.substr(8);
  if (ext == (audio == 1 ? u".AOB" : u".VOB")) return 10000 * audio - 12 * titleSet - part + 11198;
  if (ext == u".IFO") return 10000 * audio - 12 * titleSet + 11199;
  if (ext == u".BUP") return 10000 * audio - 12 * titleSet + 11188;
  return 0;
}
