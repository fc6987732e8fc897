#include "ifo/VTSIfoFileImpl.h"

#include "ifo/BigEndian.h"
#include "quarn/burner/Sector.h"

VTSIfoFileImpl::VTSIfoFileImpl() = default;

VTSIfoFileImpl::~VTSIfoFileImpl() { VTSIfoFileImpl::Close(); }

bool VTSIfoFileImpl::Parse() {
  if (!IsOpen()) return false;
  info_ = std::make_unique<VTSI>();
  const bool complete = ReadTables([this](IfoReader& in) {
    VTSI& info = *info_;
    info.vtsi_mat = ReadVTSI_MAT(in);
    const VTSI_MAT& mat = *info.vtsi_mat;
    info.vts_ptt_srpt = ReadVTS_PTT_SRPT(in, FromBigEndian32(mat.vts_ptt_srpt_sector));
    info.vts_pgcit = ReadVTS_PGCIT(
        in, static_cast<std::uint64_t>(FromBigEndian32(mat.vts_pgcit_sector)) * quarn::burner::kSectorSize);
    info.vts_c_adt = ReadC_ADT(in, FromBigEndian32(mat.vts_c_adt_sector));
    info.vts_vobu_admap = ReadVOBU_ADMAP(in, FromBigEndian32(mat.vts_vobu_admap_sector));
  });
  if (!complete) info_.reset();
  return IsValid();
}

bool VTSIfoFileImpl::ReadTitleCells(std::unique_ptr<C_ADT>* cells) {
  if (!info_) return false;
  const std::uint32_t sector = FromBigEndian32(info_->vtsi_mat->vts_c_adt_sector);
  return ReadAside([&](IfoReader& in) { *cells = ReadAllCellAddresses(in, sector); });
}

bool VTSIfoFileImpl::ReadMenuAddresses(std::unique_ptr<C_ADT>* cells, std::unique_ptr<VOBU_ADMAP>* vobus) {
  if (!info_) return false;
  const VTSI_MAT& mat = *info_->vtsi_mat;
  if (FromBigEndian32(mat.vtsm_vobs_sector) == 0) return true;
  return ReadAside([&](IfoReader& in) {
    *cells = ReadAllCellAddresses(in, FromBigEndian32(mat.vtsm_c_adt_sector));
    *vobus = ReadVOBU_ADMAP(in, FromBigEndian32(mat.vtsm_vobu_admap_sector));
  });
}

bool VTSIfoFileImpl::ReadMenuProgramChains(std::unique_ptr<PGCI_UT>* chains) {
  if (!info_) return false;
  const std::uint32_t sector = FromBigEndian32(info_->vtsi_mat->vtsm_pgci_ut_sector);
  if (sector == 0) return true;
  return ReadAside([&](IfoReader& in) { *chains = ReadPGCI_UT(in, sector); });
}

void VTSIfoFileImpl::Close() {
  info_.reset();
  IfoFileImpl::Close();
}
