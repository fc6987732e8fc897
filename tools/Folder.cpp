#include "tools/Folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "quarn/burner/IDataFileList.h"
#include "quarn/burner/ReferenceCounted.h"
#include "tools/Text.h"

namespace videodvd_tool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kVideoTs = "VIDEO_TS";
constexpr const char* kAudioTs = "AUDIO_TS";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The entries of `folder` whose names are `upper` in another case.
std::vector<std::string> OtherCaseEntries(const fs::path& folder, const std::string& upper, bool wantFolders) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().u8string();
    if (AsciiUpper(name) == upper && it->is_directory(error) == wantFolders) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Gives the children of `folder` that need one their upper-case name: the
// VIDEO_TS and AUDIO_TS folders (`top`) or the DVD-Video files (below
// VIDEO_TS), recursing into VIDEO_TS. A name whose upper-case form a sibling already has stays.
void UpperCaseChildren(quarn::burner::IDataFile* folder, bool top) {
  quarn::burner::IDataFileList* children = folder->GetChildren();
  if (children == nullptr) return;
  std::vector<quarn::Ref<quarn::burner::IDataFile>> nodes;
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    nodes.push_back(quarn::Ref<quarn::burner::IDataFile>::Adopt(children->GetAt(i)));
    names.push_back(nodes.back() ? nodes.back()->GetName() : "");
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i]) continue;
    const std::string upper = AsciiUpper(names[i]);
    const bool wanted = top ? nodes[i]->IsFolder() && (upper == kVideoTs || upper == kAudioTs)
                            : !nodes[i]->IsFolder() && IsDvdVideoFileName(upper);
    if (!wanted) continue;
    if (upper != names[i] && std::find(names.begin(), names.end(), upper) != names.end()) continue;
    nodes[i]->SetName(upper.c_str());
    if (top && upper == kVideoTs) UpperCaseChildren(nodes[i].get(), false);
  }
}

void CollectJunk(quarn::burner::IDataFile* folder, const std::string& path, bool remove,
                 std::vector<std::string>* junk) {
  quarn::burner::IDataFileList* children = folder->GetChildren();
  if (children == nullptr) return;
  for (std::int32_t i = 0; i < children->Count(); ++i) {
    const quarn::Ref<quarn::burner::IDataFile> child = quarn::Ref<quarn::burner::IDataFile>::Adopt(children->GetAt(i));
    if (!child) continue;
    const std::string childPath = path + "/" + child->GetName();
    if (child->IsFolder()) {
      CollectJunk(child.get(), childPath, remove, junk);
    } else if (child->GetSourceKind() != quarn::burner::kSourceKindFiller && IsJunkFileName(child->GetName())) {
      junk->push_back(childPath);
      if (remove && children->RemoveAt(i)) --i;
    }
  }
}

}  // namespace

std::string AsciiUpper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return upper;
}

bool IsDvdVideoFileName(const std::string& upper) {
  const auto extension = [](const std::string& ext) { return ext == "IFO" || ext == "BUP" || ext == "VOB"; };
  if (upper.size() == 12 && upper.compare(0, 9, "VIDEO_TS.") == 0) return extension(upper.substr(9));
  return upper.size() == 12 && upper.compare(0, 4, "VTS_") == 0 && IsDigit(upper[4]) && IsDigit(upper[5]) &&
         upper[6] == '_' && IsDigit(upper[7]) && upper[8] == '.' && extension(upper.substr(9));
}

std::string FolderToLayOut(const std::string& folder, std::string* note) {
  note->clear();
  fs::path path = fs::u8path(folder);
  if (!path.has_filename()) path = path.parent_path();
  std::error_code error;
  // "." or ".." names the folder only by where it is: its name is that of the absolute path.
  const bool relative = path.filename() == "." || path.filename() == "..";
  fs::path named = path;
  if (relative) {
    named = fs::absolute(path, error).lexically_normal();
    if (error) return folder;
    if (!named.has_filename()) named = named.parent_path();
  }
  if (AsciiUpper(named.filename().u8string()) != kVideoTs || !fs::is_directory(path, error)) return folder;
  if (!OtherCaseEntries(path, kVideoTs, true).empty()) return folder;
  const fs::path parent = relative ? (path / "..").lexically_normal() : path.parent_path();
  const std::string taken = parent.empty() ? "." : parent.u8string();
  *note = "'" + folder + "' is the VIDEO_TS folder itself; taking the folder that holds it, '" + taken + "'";
  return taken;
}

std::vector<Rename> CaseRenames(const std::string& folder, quarn::burner::IDataFile* tree) {
  std::vector<Rename> renames;
  if (tree == nullptr || tree->GetChildren() == nullptr) return renames;
  // The names are the library's, from the tree it loaded: the tool lists no folder itself.
  const auto childrenOf = [](quarn::burner::IDataFile* node) {
    std::vector<quarn::Ref<quarn::burner::IDataFile>> children;
    quarn::burner::IDataFileList* list = node->GetChildren();
    for (std::int32_t i = 0; list != nullptr && i < list->Count(); ++i) {
      quarn::Ref<quarn::burner::IDataFile> child = quarn::Ref<quarn::burner::IDataFile>::Adopt(list->GetAt(i));
      if (child && child->GetSourceKind() != quarn::burner::kSourceKindFiller) children.push_back(std::move(child));
    }
    return children;
  };
  const fs::path root = fs::u8path(folder);
  quarn::Ref<quarn::burner::IDataFile> videoTsNode;
  std::vector<quarn::Ref<quarn::burner::IDataFile>> others;
  bool audioTsNamed = false;
  std::vector<std::string> audioTsOthers;
  for (quarn::Ref<quarn::burner::IDataFile>& child : childrenOf(tree)) {
    if (!child->IsFolder()) continue;
    const std::string name = child->GetName();
    if (name == kVideoTs)
      videoTsNode = child;
    else if (AsciiUpper(name) == kVideoTs)
      others.push_back(child);
    if (name == kAudioTs)
      audioTsNamed = true;
    else if (AsciiUpper(name) == kAudioTs)
      audioTsOthers.push_back(name);
  }
  fs::path videoTs = root / kVideoTs;
  std::error_code error;
  // AUDIO_TS in another case keeps a disc playable: it is renamed with the
  // others, never the one reason to rename.
  const auto withAudioTs = [&](std::vector<Rename> list) {
    if (list.empty() || audioTsNamed || audioTsOthers.size() != 1 || fs::is_directory(root / kAudioTs, error))
      return list;
    const std::size_t at = list.front().to == (root / kVideoTs).u8string() ? 1 : 0;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
                {(root / fs::u8path(audioTsOthers.front())).u8string(), (root / kAudioTs).u8string()});
    return list;
  };
  if (!videoTsNode && others.size() == 1) {
    videoTsNode = others.front();
    // Asked of the disk, which may match names without regard to case: then the
    // folder needs no rename, whatever case the tree shows. A tree that holds
    // VIDEO_TS itself needs no such question.
    if (!fs::is_directory(videoTs, error)) {
      const fs::path given = root / fs::u8path(videoTsNode->GetName());
      renames.push_back({given.u8string(), videoTs.u8string()});
      videoTs = given;
    }
  }
  if (!videoTsNode) return withAudioTs(renames);
  const fs::path renamedFolder = root / kVideoTs;
  std::vector<std::string> names;
  for (const quarn::Ref<quarn::burner::IDataFile>& child : childrenOf(videoTsNode.get())) {
    const std::string name = child->GetName();
    const std::string upper = AsciiUpper(name);
    // Asked of the disk, which may match names without regard to case.
    if (name != upper && IsDvdVideoFileName(upper) && !fs::exists(videoTs / upper, error)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    renames.push_back(
        {(renamedFolder / fs::u8path(name)).u8string(), (renamedFolder / fs::u8path(AsciiUpper(name))).u8string()});
  }
  return withAudioTs(renames);
}

std::string DescribeRenames(const std::string& folder, const std::vector<Rename>& renames) {
  const std::size_t prefix = (fs::u8path(folder) / "").u8string().size();
  std::string text = "names differ from the DVD-Video names only in case, and players look for no other: rename ";
  for (std::size_t i = 0; i < renames.size(); ++i) {
    text += (i ? ", '" : "'") + renames[i].from.substr(prefix) + "' to '" + renames[i].to.substr(prefix) + "'";
  }
  return text + "; or write the image with --uppercase, which records the upper-case names and renames nothing";
}

std::string RenameCommand(const Rename& rename) { return "mv " + ShellWord(rename.from) + " " + ShellWord(rename.to); }

void UseUpperCaseNames(quarn::burner::IDataFile* root) { UpperCaseChildren(root, true); }

bool IsJunkFileName(const std::string& name) {
  const std::string upper = AsciiUpper(name);
  if (IsDvdVideoFileName(upper)) return false;
  const auto endsWith = [&upper](const std::string& end) {
    return upper.size() > end.size() && upper.compare(upper.size() - end.size(), end.size(), end) == 0;
  };
  return upper == "THUMBS.DB" || upper == ".DS_STORE" || upper == "DESKTOP.INI" || upper == "DVDAUTHOR.XML" ||
         endsWith(".BAK") || endsWith(".ISO");
}

std::vector<std::string> JunkFiles(quarn::burner::IDataFile* root, bool remove) {
  std::vector<std::string> junk;
  if (root != nullptr) CollectJunk(root, "", remove, &junk);
  return junk;
}

}  // namespace videodvd_tool
