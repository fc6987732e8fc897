// The reader of the video manager information, VIDEO_TS.IFO and its backup
// copy VIDEO_TS.BUP: VMGI_MAT, TT_SRPT and VTS_ATRT, in that order, with the
// frame, flags and states of IfoFileImpl.
#pragma once

#include <memory>

#include "ifo/C_ADT.h"
#include "ifo/IfoFileImpl.h"
#include "ifo/PGCI_UT.h"
#include "ifo/TT_SRPT.h"
#include "ifo/VMGI_MAT.h"
#include "ifo/VOBU_ADMAP.h"
#include "ifo/VTS_ATRT.h"

// The parsed video manager information. Complete (every table present) whenever
// a reader hands it out.
struct VMGI {
  std::unique_ptr<VMGI_MAT> vmgi_mat;  // the first 348 bytes of the file
  std::unique_ptr<TT_SRPT> tt_srpt;    // at sector tt_srpt_sector
  std::unique_ptr<VTS_ATRT> vts_atrt;  // at sector vts_atrt_sector
};

class VMGMIfoFileImpl : public IfoFileImpl {
 public:
  VMGMIfoFileImpl();
  ~VMGMIfoFileImpl() override;  // as Close

  bool Parse() override;
  void Close() override;  // also clears the title-search flag and drops the record
  // True exactly when the last parse failed (either way) while TT_SRPT was read or checked.
  virtual bool HasTitleSearchError() const;

  // The parsed record; null while closed and after a failed parse. Owned by the reader.
  const VMGI* GetInfo() const { return info_.get(); }

  // The menu's cells and VOBU addresses, read aside (see ReadAside), when the
  // video manager has a menu (else left null). False when a table cannot be read.
  bool ReadMenuAddresses(std::unique_ptr<C_ADT>* cells, std::unique_ptr<VOBU_ADMAP>* vobus);
  // The menu's program chains (VMGM_PGCI_UT), read aside, when the video
  // manager names them (else left null). False when the table cannot be read.
  bool ReadMenuProgramChains(std::unique_ptr<PGCI_UT>* chains);
  // The first-play program chain, read aside, when the video manager names
  // one (else left null). False when the chain cannot be read.
  bool ReadFirstPlayChain(std::unique_ptr<PGC>* chain);

 private:
  std::unique_ptr<VMGI> info_;
  bool titleSearchError_ = false;
};
