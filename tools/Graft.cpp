#include "tools/Graft.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "quarn/burner/IDataDisc.h"
#include "quarn/burner/IDataFileList.h"
#include "quarn/burner/Library.h"
#include "tools/Folder.h"
#include "tools/Links.h"

namespace videodvd_tool {

namespace {

namespace fs = std::filesystem;
using NodeRef = quarn::Ref<quarn::burner::IDataFile>;

constexpr const char* kVideoTs = "VIDEO_TS";

std::vector<NodeRef> ChildrenOf(quarn::burner::IDataFile* folder) {
  std::vector<NodeRef> children;
  quarn::burner::IDataFileList* list = folder->GetChildren();
  for (std::int32_t i = 0; list != nullptr && i < list->Count(); ++i)
    children.push_back(NodeRef::Adopt(list->GetAt(i)));
  return children;
}

// The child of `folder` named `name` exactly, or null.
NodeRef ChildNamed(quarn::burner::IDataFile* folder, const std::string& name) {
  for (NodeRef& child : ChildrenOf(folder)) {
    if (child && name == child->GetName()) return child;
  }
  return {};
}

// "/dvd/./VIDEO_TS/" => "/dvd/VIDEO_TS", made absolute: how -x paths and source paths compare.
std::string ComparablePath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(fs::u8path(path), error);
  if (error) absolute = fs::u8path(path);
  absolute = absolute.lexically_normal();
  if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
    absolute = absolute.parent_path();
  return absolute.u8string();
}

// One pathspec, read as genisoimage reads it.
struct Pathspec {
  std::string given;   // as written, for messages
  std::string target;  // the place in the image ("" for none: the root)
  std::string source;  // the path on disk
  bool hasTarget = false;
};

// "A\=B=/x" => target "A=B", source "/x": split at the first '=' that no '\'
// escapes, each escape undone.
Pathspec ReadPathspec(const std::string& given, bool graftPoints) {
  Pathspec graft;
  graft.given = given;
  if (!graftPoints) {
    graft.source = given;
    return graft;
  }
  std::string* into = &graft.source;
  std::string part;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const char c = given[i];
    if (c == '\\' && i + 1 < given.size() && (given[i + 1] == '=' || given[i + 1] == '\\')) {
      part += given[++i];
    } else if (c == '=' && !graft.hasTarget) {
      graft.target = part;
      graft.hasTarget = true;
      part.clear();
    } else {
      part += c;
    }
  }
  *into = part;
  return graft;
}

class Assembler {
 public:
  Assembler(const GraftSources& sources, bool followLinksOut, const std::string& output)
      : sources_(sources), followLinksOut_(followLinksOut), output_(output) {
    for (const std::string& path : sources.excludePaths) excludedPaths_.insert(ComparablePath(path));
    root_ = NodeRef::Adopt(quarn::burner::Library::CreateDataFile());
    root_->SetFolder(true);
  }

  GraftedTree Run() {
    GraftedTree tree;
    for (const std::string& given : sources_.pathspecs) {
      if (!Add(ReadPathspec(given, sources_.graftPoints))) {
        tree.problem = problem_;
        return tree;
      }
    }
    SortChildren(root_.get());
    tree.root = root_;
    tree.leftOut = leftOut_;
    return tree;
  }

 private:
  bool Refuse(const Pathspec& graft, const std::string& why) {
    problem_ = "pathspec '" + graft.given + "' " + why;
    return false;
  }

  bool Excluded(quarn::burner::IDataFile* node) const {
    const std::string source = node->GetSourcePath();
    const std::string name = node->GetName();
    if (!source.empty() && !excludedPaths_.empty() && excludedPaths_.count(ComparablePath(source)) != 0) return true;
    return std::any_of(sources_.excludeGlobs.begin(), sources_.excludeGlobs.end(), [&](const std::string& glob) {
      return GlobMatches(glob, name) || (!source.empty() && GlobMatches(glob, source));
    });
  }

  // Takes out every entry below `folder` that an exclusion names.
  void Prune(quarn::burner::IDataFile* folder) {
    quarn::burner::IDataFileList* list = folder->GetChildren();
    for (std::int32_t i = list->Count() - 1; i >= 0; --i) {
      NodeRef child = NodeRef::Adopt(list->GetAt(i));
      if (!child) continue;
      if (Excluded(child.get())) {
        list->RemoveAt(i);
      } else if (child->IsFolder()) {
        Prune(child.get());
      }
    }
  }

  static void SortChildren(quarn::burner::IDataFile* folder) {
    std::vector<NodeRef> children = ChildrenOf(folder);
    std::stable_sort(children.begin(), children.end(),
                     [](const NodeRef& a, const NodeRef& b) { return std::string(a->GetName()) < b->GetName(); });
    quarn::burner::IDataFileList* list = folder->GetChildren();
    while (list->Count() > 0) list->RemoveAt(list->Count() - 1);
    for (const NodeRef& child : children) {
      list->Add(child.get());
      if (child->IsFolder()) SortChildren(child.get());
    }
  }

  // The pathspec that placed `path` or a folder above it ("" for none).
  std::string OriginOf(std::string path) const {
    while (!path.empty()) {
      const auto found = origins_.find(path);
      if (found != origins_.end()) return found->second;
      path.resize(path.rfind('/'));
    }
    return {};
  }

  bool Add(const Pathspec& graft) {
    if (graft.source.empty()) return Refuse(graft, "names no file or folder on disk");
    std::error_code error;
    const bool folder = fs::is_directory(fs::u8path(graft.source), error);
    NodeRef node;
    if (folder) {
      std::vector<std::string> leftOut;
      node = LoadFolderTree(graft.source, followLinksOut_, output_, &leftOut);
      if (!node) {
        std::string why = WhyFolderUnreadable(graft.source, followLinksOut_);
        // The hint in genisoimage's words.
        const std::size_t option = why.rfind("--follow-links");
        if (option != std::string::npos) why.replace(option, 14, "-f");
        return Refuse(graft, "cannot be read: " + (why.empty() ? std::string("the folder cannot be loaded") : why));
      }
      leftOut_.insert(leftOut_.end(), leftOut.begin(), leftOut.end());
      Prune(node.get());
    } else {
      const auto disc = quarn::Ref<quarn::burner::IDataDisc>::Adopt(quarn::burner::Library::CreateDataDisc());
      node = NodeRef::Adopt(disc->LoadFile(graft.source.c_str(), 0));
      if (!node) return Refuse(graft, std::string("cannot be read: ") + disc->GetLoadErrorText());
    }
    if (Excluded(node.get())) return true;

    std::vector<std::string> names;
    std::string target = graft.target;
    const bool keepName = !graft.hasTarget || target.empty() || target.back() == '/';
    for (std::size_t start = 0; start <= target.size();) {
      std::size_t slash = target.find('/', start);
      if (slash == std::string::npos) slash = target.size();
      const std::string name = target.substr(start, slash - start);
      if (name == "." || name == "..") return Refuse(graft, "names '" + name + "' in its place in the image");
      if (!name.empty()) names.push_back(name);
      start = slash + 1;
    }
    if (names.empty() && folder) {
      // A folder's contents go at the root.
      for (NodeRef& child : ChildrenOf(node.get())) {
        if (!Place(graft, {}, child->GetName(), child)) return false;
      }
      return true;
    }
    if (keepName && !folder) names.push_back(node->GetName());
    const std::string name = names.back();
    names.pop_back();
    node->SetName(name.c_str());
    return Place(graft, names, name, node);
  }

  // Whether a DVD-Video disc can hold `node` at `/parents.../name`.
  bool Allowed(const Pathspec& graft, const std::vector<std::string>& parents, const std::string& name,
               quarn::burner::IDataFile* node) {
    std::string path;
    for (const std::string& parent : parents) path += "/" + parent;
    path += "/" + name;
    const bool inVideoTs = !parents.empty() && AsciiUpper(parents[0]) == kVideoTs;
    if (inVideoTs && parents[0] != kVideoTs) {
      return Refuse(graft, "places " + path + ": players look for the folder VIDEO_TS in upper case only");
    }
    if (parents.empty() && AsciiUpper(name) == kVideoTs) {
      if (name != kVideoTs) return Refuse(graft, "places " + path + ": players look for VIDEO_TS in upper case only");
      if (!node->IsFolder()) return Refuse(graft, "places a file at /VIDEO_TS, where a DVD-Video disc has its folder");
    }
    if (node->IsFolder() && inVideoTs) {
      return Refuse(graft, "places the folder " + path + ": VIDEO_TS of a DVD-Video disc holds files only");
    }
    if (!node->IsFolder() && IsDvdVideoFileName(AsciiUpper(name))) {
      if (!inVideoTs || parents.size() != 1) {
        return Refuse(graft, "places " + path + ": a file of VIDEO_TS is part of a DVD-Video disc only in /VIDEO_TS");
      }
      if (name != AsciiUpper(name)) {
        return Refuse(graft, "places " + path + ": players look for " + AsciiUpper(name) + " in upper case only");
      }
    }
    return true;
  }

  // Adds `node` as `name` below the folders `parents` (made where missing).
  bool Place(const Pathspec& graft, const std::vector<std::string>& parents, const std::string& name, NodeRef node) {
    if (!Allowed(graft, parents, name, node.get())) return false;
    if (node->IsFolder() && !(parents.empty() && name == kVideoTs)) {
      // The files of a VIDEO_TS grafted under another name.
      std::vector<std::string> below = parents;
      below.push_back(name);
      for (NodeRef& child : ChildrenOf(node.get())) {
        if (!child->IsFolder() && !Allowed(graft, below, child->GetName(), child.get())) return false;
      }
    }
    NodeRef folder = root_;
    std::string path;
    for (const std::string& parent : parents) {
      path += "/" + parent;
      NodeRef next = ChildNamed(folder.get(), parent);
      if (next && !next->IsFolder()) {
        return Refuse(graft, "needs a folder at " + path + ", where pathspec '" + OriginOf(path) + "' placed a file");
      }
      if (!next) {
        next = NodeRef::Adopt(quarn::burner::Library::CreateDataFile());
        next->SetFolder(true);
        next->SetName(parent.c_str());
        folder->GetChildren()->Add(next.get());
        made_.insert(path);
      }
      folder = next;
    }
    path += "/" + name;
    NodeRef existing = ChildNamed(folder.get(), name);
    if (!existing) {
      node->SetName(name.c_str());
      folder->GetChildren()->Add(node.get());
      origins_[path] = graft.given;
      return true;
    }
    if (existing->IsFolder() && node->IsFolder() && made_.count(path) != 0) {
      // A folder made on the way to other grafts takes this one's entries, as genisoimage merges them.
      made_.erase(path);
      origins_[path] = graft.given;
      std::vector<std::string> below = parents;
      below.push_back(name);
      for (NodeRef& child : ChildrenOf(node.get())) {
        if (!Place(graft, below, child->GetName(), child)) return false;
      }
      return true;
    }
    const std::string other = OriginOf(path);
    return Refuse(graft, "places " + path + ", which " +
                             (other.empty() ? std::string("another pathspec") : "pathspec '" + other + "'") +
                             " placed already");
  }

  const GraftSources& sources_;
  const bool followLinksOut_;
  const std::string output_;
  std::set<std::string> excludedPaths_;
  NodeRef root_;
  std::map<std::string, std::string> origins_;  // image path => the pathspec that placed it
  std::set<std::string> made_;                  // folders made on the way to grafts
  std::vector<std::string> leftOut_;
  std::string problem_;
};

}  // namespace

bool ReadListFile(const std::string& path, std::vector<std::string>* lines, std::string* why) {
  lines->clear();
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != "-") {
    file.open(fs::u8path(path), std::ios::binary);
    if (!file) {
      std::error_code error;
      *why = "cannot read '" + path + "': " + (fs::exists(fs::u8path(path), error) ? "not readable" : "no such file");
      return false;
    }
    in = &file;
  }
  std::string line;
  while (std::getline(*in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines->push_back(line);
  }
  if (in->bad()) {
    *why = "cannot read '" + path + "'";
    return false;
  }
  return true;
}

bool GlobMatches(const std::string& glob, const std::string& name) {
  std::size_t g = 0;
  std::size_t n = 0;
  std::size_t starG = std::string::npos;
  std::size_t starN = 0;
  // One character of `glob` at `g` against name[n]; `g` moves past it on a match.
  const auto one = [&](std::size_t* at) {
    const char c = name[n];
    if (glob[*at] == '?') {
      ++*at;
      return true;
    }
    if (glob[*at] == '[') {
      std::size_t i = *at + 1;
      const bool negated = i < glob.size() && (glob[i] == '!' || glob[i] == '^');
      if (negated) ++i;
      bool matched = false;
      bool first = true;
      for (; i < glob.size() && (first || glob[i] != ']'); ++i, first = false) {
        if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
          matched = matched || (glob[i] <= c && c <= glob[i + 2]);
          i += 2;
        } else {
          matched = matched || glob[i] == c;
        }
      }
      if (i >= glob.size()) {  // no closing ']': a plain '['
        if (c != '[') return false;
        ++*at;
        return true;
      }
      if (matched == negated) return false;
      *at = i + 1;
      return true;
    }
    if (glob[*at] == '\\' && *at + 1 < glob.size()) {
      if (glob[*at + 1] != c) return false;
      *at += 2;
      return true;
    }
    if (glob[*at] != c) return false;
    ++*at;
    return true;
  };
  while (n < name.size()) {
    if (g < glob.size() && glob[g] == '*') {
      starG = g++;
      starN = n;
    } else if (g < glob.size() && one(&g)) {
      ++n;
    } else if (starG != std::string::npos) {
      g = starG + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

GraftedTree BuildGraftedTree(const GraftSources& sources, bool followLinksOut, const std::string& output) {
  return Assembler(sources, followLinksOut, output).Run();
}

}  // namespace videodvd_tool
