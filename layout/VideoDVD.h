// The video-disc object behind IVideoDVD and its build steps.
//
// A build never changes the caller's tree. It copies every node into a flat
// list of records, gives each record an order key that puts the DVD-Video
// files in disc order, sorts the list and rebuilds the copied tree from it, so
// that every folder's children stand in disc order. The layout then works out
// the filler sectors that must follow each file, and a second rebuild inserts
// a filler node after each such file.
//
// Ownership: each record owns one reference to its copied node; a folder's
// child list owns the references to its children and filler nodes. The object
// itself is owned through its reference count. One build at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "layout/DiscModel.h"
#include "quarn/burner/IDataFile.h"
#include "quarn/burner/IVideoDVD.h"
#include "quarn/burner/LayerBreak.h"
#include "quarn/burner/LayoutDiagnostic.h"
#include "quarn/burner/LayoutOptions.h"
#include "quarn/burner/ReferenceCounted.h"
#include "quarn/burner/Sector.h"

class DVDFileImpl;
class IfoFileImpl;
struct C_ADT;
struct PGCI_UT;
struct VTS_PGCIT;
struct VTSI;
struct VOBU_ADMAP;

// A file's start as an information file names it, noted by the layout for the
// findings (FindingKind::FileMoved). The sector counts from the first sector of title set
// `titleSet` (0: the video manager); a backup copy is named by where it ends,
// so its start depends on its own length.
struct NamedStart {
  quarn::burner::IDataFile* node = nullptr;  // the file's copy, not owned
  std::int32_t titleSet = 0;
  std::int64_t sector = 0;  // the start, or for a backup copy the sector after its end
  bool byEnd = false;       // true for a backup copy
  std::string namedBy;      // "VIDEO_TS.IFO", "VTS_01_0.IFO"
};

// One node of the copied tree.
struct FileRecord {
  quarn::burner::IDataFile* node = nullptr;    // the copy; one reference, owned
  quarn::burner::IDataFile* parent = nullptr;  // the node of the parent's record, not owned; null for the root
  std::int32_t orderKey = 0;                   // 0 until SortRecords
  std::int32_t depth = 0;                      // 0 for the root, 1 for its children, ...
  std::int32_t fillerSectors = 0;              // empty sectors to place after this node's file
};

class VideoDVD : public quarn::burner::IVideoDVD, public quarn::ReferenceCounted {
 public:
  VideoDVD() = default;
  VideoDVD(const VideoDVD&) = delete;
  VideoDVD& operator=(const VideoDVD&) = delete;

  // IVideoDVD.
  bool BuildFromFolder(const char* folderPath) override;
  bool BuildFromTree(quarn::burner::IDataFile* root) override;
  bool GetResultTree(quarn::burner::IDataFile** root) override;
  std::uint32_t GetLastError() override { return lastError_; }
  // One operation for both bases: at 0 the records are released and the object destroyed.
  void Release() override;

  // The order key of a node named `name` at `depth` below the root, whose parent
  // is named `parentName` (a single backslash for the root). Larger keys come
  // first on the disc; 0 for every node outside the DVD-Video patterns.
  static std::int32_t ComputeOrderKey(const std::u16string& name, const std::u16string& parentName, std::int32_t depth);

  // Build steps, public for the tests of each step. --------------------------

  // Gives back every record's node reference and empties the list.
  void ReleaseRecords();
  // The whole sequence: copy, sort, rebuild, layout, and a rebuild with fillers
  // when the layout asked for any. False with lastError set when the layout failed.
  bool BuildLayout(quarn::burner::IDataFile* root);
  // Fills the records from the caller's tree: the root's copy first, then the
  // copies below it in walk order. Always true.
  bool CollectNodes(quarn::burner::IDataFile* root);
  // Appends records for the children of `source`, recursively; a folder's record
  // follows the records of everything inside it. Null children are skipped.
  void WalkChildren(quarn::burner::IDataFile* parentCopy, quarn::burner::IDataFile* source, std::int32_t depth);
  // Computes every record's order key and sorts the list, largest key first; records
  // of equal keys keep their walk order.
  void SortRecords();
  // The layout entry: finds VIDEO_TS below the root's copy and lays the disc out.
  // False with lastError set on the first failed check.
  bool LayoutDisc();

  // Records `sectors` (negative taken as 0) as the filler after `file`, on the
  // record whose node is `file` itself. A node of no record is ignored.
  void SetFiller(quarn::burner::IDataFile* file, std::int32_t sectors);
  // True when some record has filler sectors.
  bool HasFiller() const;
  // Empties the child list of every record's node.
  void ClearChildren();
  // Appends to the node of `parentRecord` the nodes of its child records in list
  // order, each followed by its filler node when it has filler sectors; a child
  // folder gets its own children first.
  void RebuildChildren(FileRecord& parentRecord);

  const std::vector<FileRecord>& records() const { return records_; }
  void SetLastError(std::uint32_t code) { lastError_ = code; }

  // Which check refused the last build, for GetLayoutDiagnostic. A layout step
  // records the check (its file, title set and the numbers compared) before it
  // throws; `code` is always the object's last error.
  quarn::burner::LayoutDiagnostic diagnostic() const;
  void NoteFailedCheck(quarn::burner::LayoutCheck check, std::int32_t titleSet, const char* file,
                       std::int64_t actual = 0, std::int64_t expected = 0);
  void SetTitleSetCount(std::int32_t count) { diagnostic_.titleSetCount = count; }

  // The findings of the last successful build, in the order they were made, and
  // the number of file starts compared with their information files. Empty and
  // 0 after a failed build.
  std::vector<quarn::burner::LayoutFinding> findings() const { return findings_; }
  std::uint32_t comparedStarts() const { return comparedStarts_; }
  // Notes where an information file names the start of `file` (see NamedStart).
  void NoteNamedStart(quarn::burner::IDataFile* file, std::int32_t titleSet, std::int64_t sector, bool byEnd,
                      std::string namedBy);
  // Compares every noted start with where the result tree puts the file.
  void FindMisplacedFiles();
  // Notes each name of VIDEO_TS that readers can take for a DVD-Video file it is not.
  void FindAmbiguousNames();
  // Notes each child of the root that readers cannot tell from the VIDEO_TS or
  // AUDIO_TS the layout takes, its name differing only in case.
  void FindAmbiguousRootNames();
  // Compares each title's title set number and start sector with the title sets
  // laid out (`titleSetStarts_`), after the title set layouts.
  void CheckTitlePointers();
  // Reads every navigation command of the disc model's program chains (the
  // first-play chain, the menus' and the titles' chains) and notes those whose
  // target is not there, those of unknown opcode, and the empty menu files
  // that a command reaches (in place of their MenuEmpty finding).
  void CheckCommands();
  // Adds to `*buttons` the button commands of the navigation pack `sector`
  // (the first sector of the VOBU of map entry `entry`, from 1) that are not
  // among them yet; at most kMostMenuButtons are kept. CheckNavigationPacks
  // calls it for each menu VOBU it reads, so that a menu's packs are read once.
  static void NoteMenuButtons(const std::uint8_t* sector, std::uint32_t entry, std::vector<MenuButton>* buttons);
  static constexpr std::size_t kMostMenuButtons = 4096;
  // Notes the first cell and the first VOBU address of `cells` and `vobus` (of
  // the information file `ifoName` of title set `number`, 0 for the video
  // manager) that lie past the `videoSectors` sectors of their video objects:
  // the title files when `menuFile` is empty, else that menu file.
  void CheckVideoAddresses(const C_ADT* cells, const VOBU_ADMAP* vobus, std::int32_t number, const std::string& ifoName,
                           std::int32_t videoSectors, const std::string& menuFile);
  // Notes BackupDiffers when the open backup copy `backup` is not byte for
  // byte the open information file `information` of title set `titleSet`.
  void CheckBackupCopy(IfoFileImpl& information, IfoFileImpl& backup, std::int32_t titleSet, const std::string& ifoName,
                       const std::string& bupName);
  // Reads the first sector of every VOBU that `vobus` (a map of `ifoName`)
  // names in `video`, the open video files of its video objects in order,
  // each distinct sector once and forward; notes NoNavigationPack for those
  // that hold none (`menuFile` as for CheckVideoAddresses). A read that fails
  // is noted as VideoUnreadable (naming the file of `names`, which gives the
  // name of each of `video`) and ends the check of the map. The packs found
  // are held against the map (NavigationPackAddress, NavigationPackLink), and
  // the cells of the program chains of `chains` (the tables whose cells play
  // these video objects) against the map and their packs (CellAddress,
  // CellIdsDiffer). With `buttons`, the button commands of every sector read
  // are noted there (NoteMenuButtons).
  void CheckNavigationPacks(const VOBU_ADMAP* vobus, const std::vector<DVDFileImpl*>& video,
                            const std::vector<std::string>& names, std::int32_t titleSet, const std::string& ifoName,
                            const std::string& menuFile, const std::vector<const VTS_PGCIT*>& chains,
                            std::vector<MenuButton>* buttons = nullptr);
  // The program chain tables of a menu's language units, each distinct unit
  // once, in the order of their search pointers; none for a null table.
  static std::vector<const VTS_PGCIT*> MenuChainTables(const PGCI_UT* chains);
  // The sectors CheckNavigationPacks read in the last build.
  std::uint64_t navigationPacksRead() const { return navigationPacksRead_; }
  // What CheckNavigationPacks found at the first sector of each VOBU that
  // VideoUnitStarts lists, in its order (see GetVideoUnitPacks): their number,
  // the first `capacity` stored into `out`.
  std::size_t VideoUnitPacks(std::uint8_t* out, std::size_t capacity) const;
  // Notes ChainTableShort and ProgramEntryCell for the program chains of
  // `chains` (a title set's titles', or one language unit of a menu when
  // `menuFile` names the menu's video file), a table of the information file
  // `ifoName` of title set `titleSet` (0 for the video manager).
  void CheckProgramChains(const VTS_PGCIT* chains, std::int32_t titleSet, const std::string& ifoName,
                          const std::string& menuFile);
  // CheckProgramChains for each distinct language unit of `menus`.
  void CheckMenuChains(const PGCI_UT* menus, std::int32_t titleSet, const std::string& ifoName,
                       const std::string& menuFile);
  // Notes ChapterChainMissing and ChapterProgramMissing for the chapters of
  // every title of `info`, the information file `ifoName` of title set `titleSet`.
  void CheckChapters(const VTSI& info, std::int32_t titleSet, const std::string& ifoName);
  // Compares each title search pointer's title number and chapter count with
  // the part-of-title table of its title set in the disc model, after the
  // title set layouts (TitleSearchDisagrees).
  void CheckTitleSearch();
  // Notes BackupSharesBlock for each backup copy in its information file's
  // 16-sector block; `placed` gives each file of VIDEO_TS by name its start
  // (from the first sector of VIDEO_TS.IFO, as a writer lays the result tree
  // out) and its length in bytes.
  void FindBackupBlocks(const std::map<std::string, std::pair<std::int64_t, std::int64_t>>& placed);
  // Notes StrayTitleSetFile for each file of VIDEO_TS named as a file of a
  // title set the video manager does not list.
  void FindStrayTitleSetFiles();
  // The starts the information files name (see LayoutDiagnostic.h), from the
  // first sector of VIDEO_TS.IFO; empty after a failed build.
  std::vector<quarn::burner::NamedFileStart> NamedFileStarts() const;
  // Each child of the result tree's VIDEO_TS where a writer puts it (see
  // GetResultFileStarts), from the first sector of VIDEO_TS.IFO.
  std::vector<quarn::burner::ResultFileStart> ResultFileStarts() const;
  // From the disc model of the last successful build, none after a failed one:
  // their number, the first `capacity` stored into `out` (see ModelVideoUnitStarts).
  std::size_t VideoUnitStarts(quarn::burner::VideoUnitStart* out, std::size_t capacity) const;
  // The disc model of the last successful build (see DiscModel.h).
  const DiscModel& model() const { return model_; }
  // The first sector of title set `titleSet` of the last layout (0 for the video
  // manager), from VIDEO_TS.IFO; -1 for a title set it does not have.
  std::int64_t TitleSetBase(std::int32_t titleSet) const;
  // Where `named` puts its file, from VIDEO_TS.IFO; false when it names no sector.
  bool ResolveStart(const NamedStart& named, std::int64_t* sector) const;
  // The cells of every title of the last successful build (see LayerBreak.h);
  // `categoryBytes`, when not null, gets where each one's category byte lies in
  // its title set's information file.
  std::vector<quarn::burner::LayerBreakCandidate> LayerBreakCandidates(
      std::vector<std::int64_t>* categoryBytes = nullptr);
  // Adds a finding of the last build.
  void NoteFinding(quarn::burner::FindingKind kind, std::int32_t titleSet, std::int32_t item, const std::string& file,
                   const std::string& namedBy, std::int64_t actual, std::int64_t expected);

  // The options of the later builds (see LayoutOptions.h); 0 on a new object.
  std::uint32_t layoutOptions() const { return layoutOptions_; }
  void SetLayoutOptions(std::uint32_t options) { layoutOptions_ = options; }
  // The menus of the last successful build laid out without their menu file.
  const std::vector<quarn::burner::MenuWithoutVideo>& menusWithoutVideo() const { return menusWithoutVideo_; }
  // Whether the layout goes on without the menu file `menuName` that the
  // information file `ifoName` of title set `titleSet` (0: the video manager)
  // names at `sector`: only under kLayoutAcceptMenuWithoutVideo, when the
  // menu's tables were read (`tablesRead`) and neither a program chain of
  // `chains` nor the cell address table `cells` names a cell. True with the
  // menu noted; false, nothing noted, otherwise.
  bool AcceptMenuWithoutVideo(std::int32_t titleSet, const std::string& ifoName, const std::string& menuName,
                              std::int64_t sector, bool tablesRead, const PGCI_UT* chains, const C_ADT* cells);

  // The video manager layout: checks VIDEO_TS.IFO, VIDEO_TS.BUP and VIDEO_TS.VOB
  // against the information file, records their fillers and fills
  // `titleSetStarts` with the distinct title set start sectors, ascending.
  // Throws InvalidDVDStructureException at the first failed check.
  void LayoutVideoManager(quarn::burner::IDataFile* folder, std::vector<std::int32_t>& titleSetStarts);
  // Runs LayoutTitleSet for every entry of `titleSetStarts`; the title set at
  // position i is number i + 1.
  void LayoutTitleSets(quarn::burner::IDataFile* folder, const std::vector<std::int32_t>& titleSetStarts);
  // Checks title set `number` and records its fillers; `distance` is the number of
  // sectors to the next title set's start, -1 for the last. Throws
  // InvalidDVDStructureException at the first failed check.
  void LayoutTitleSet(quarn::burner::IDataFile* folder, std::int32_t number, std::int32_t distance);

 private:
  ~VideoDVD() override;

  std::uint32_t lastError_ = quarn::burner::NoError;
  std::vector<FileRecord> records_;
  std::unordered_map<quarn::burner::IDataFile*, std::size_t> recordOf_;  // node => its index in records_, once sorted
  quarn::burner::LayoutDiagnostic diagnostic_ = NoDiagnostic();
  std::vector<std::int32_t> titleSetStarts_;  // of the last layout, ascending
  std::vector<NamedStart> namedStarts_;
  // The title search table of the last layout: each title's title set number
  // and start sector, as the table gives them.
  struct TitlePointer {
    std::uint32_t titleSet;
    std::uint32_t start;
    std::uint32_t titleNumber;   // the title's number within its title set
    std::uint32_t chapterCount;  // its parts of title
  };
  std::vector<TitlePointer> titlePointers_;
  std::vector<quarn::burner::LayoutFinding> findings_;
  std::uint32_t comparedStarts_ = 0;
  std::uint64_t navigationPacksRead_ = 0;
  // (title set, 1 for a menu) => per entry of its VOBU address map what the
  // first sector held: 1 a navigation pack, 2 none, 0 not read.
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint8_t>> unitPacks_;
  DiscModel model_;
  std::uint32_t layoutOptions_ = 0;
  std::vector<quarn::burner::MenuWithoutVideo> menusWithoutVideo_;

  static quarn::burner::LayoutDiagnostic NoDiagnostic();
  // Records the failed check for the diagnostic and stops the layout with `code`.
  [[noreturn]] void Fail(std::uint32_t code, quarn::burner::LayoutCheck check, const std::string& file,
                         std::int32_t titleSet, std::int64_t actual = 0, std::int64_t expected = 0);
  // Stops the layout with `code` for a reader whose parse ended in a size
  // error, with the check that tells why: the file ends early, its tables ask
  // for too much reading, or reading it failed.
  [[noreturn]] void FailOnSize(const IfoFileImpl& reader, std::uint32_t code, const std::string& file,
                               std::int32_t titleSet);
  // The whole sectors of `file` (a DVDFileImpl or an information-file reader),
  // or a failure with `sizeError` when they do not fit the layout's 32-bit
  // sector numbers: a cut-off length would put every later file elsewhere.
  template <class OpenFile>
  std::int32_t SectorsOf(const OpenFile& file, std::uint32_t sizeError, const std::string& name,
                         std::int32_t titleSet) {
    const std::int64_t bytes = file.GetSize();
    if (bytes / kLargestFile > 0)
      Fail(sizeError, quarn::burner::LayoutCheck::FileTooLarge, name, titleSet, bytes, kLargestFile - 1);
    return file.GetSizeInSectors();
  }
  // One more than the largest length in bytes whose whole sectors a 32-bit signed sector number counts.
  static constexpr std::int64_t kLargestFile = (std::int64_t{0x7FFFFFFF} + 1) * quarn::burner::kSectorSize;
};
