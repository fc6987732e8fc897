// The reader of one title set's information, VTS_nn_0.IFO and its backup copy
// VTS_nn_0.BUP: VTSI_MAT, VTS_PTT_SRPT, VTS_PGCIT, C_ADT and VOBU_ADMAP, in that
// order, with the frame, flags and states of IfoFileImpl.
#pragma once

#include <memory>

#include "ifo/C_ADT.h"
#include "ifo/IfoFileImpl.h"
#include "ifo/PGCI_UT.h"
#include "ifo/VOBU_ADMAP.h"
#include "ifo/VTSI_MAT.h"
#include "ifo/VTS_PGCIT.h"
#include "ifo/VTS_PTT_SRPT.h"

// The parsed title set information. Complete (every table present) whenever a
// reader hands it out.
struct VTSI {
  std::unique_ptr<VTSI_MAT> vtsi_mat;          // the first 1024 bytes of the file
  std::unique_ptr<VTS_PTT_SRPT> vts_ptt_srpt;  // at sector vts_ptt_srpt_sector
  std::unique_ptr<VTS_PGCIT> vts_pgcit;        // at sector vts_pgcit_sector
  std::unique_ptr<C_ADT> vts_c_adt;            // at sector vts_c_adt_sector
  std::unique_ptr<VOBU_ADMAP> vts_vobu_admap;  // at sector vts_vobu_admap_sector
};

class VTSIfoFileImpl : public IfoFileImpl {
 public:
  VTSIfoFileImpl();
  ~VTSIfoFileImpl() override;  // as Close

  bool Parse() override;
  void Close() override;  // also drops the record

  // The parsed record; null while closed and after a failed parse. Owned by the reader.
  const VTSI* GetInfo() const { return info_.get(); }
  // Hands the parsed record to the caller, who keeps it past the reader's
  // life; GetInfo is null afterwards, the file stays open.
  std::unique_ptr<VTSI> TakeInfo() { return std::move(info_); }

  // The address tables that the parse does not keep whole, read aside (see
  // ReadAside): every cell of the title video objects, and the menu's cells and
  // VOBU addresses when the title set has a menu (else left null). False when
  // a table cannot be read; what was read before stays.
  bool ReadTitleCells(std::unique_ptr<C_ADT>* cells);
  bool ReadMenuAddresses(std::unique_ptr<C_ADT>* cells, std::unique_ptr<VOBU_ADMAP>* vobus);
  // The menu's program chains (VTSM_PGCI_UT), read aside, when the title set
  // names them (else left null). False when the table cannot be read.
  bool ReadMenuProgramChains(std::unique_ptr<PGCI_UT>* chains);

 private:
  std::unique_ptr<VTSI> info_;
};
