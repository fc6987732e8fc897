#include "ifo/VMGMIfoFileImpl.h"

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"

VMGMIfoFileImpl::VMGMIfoFileImpl() = default;

VMGMIfoFileImpl::~VMGMIfoFileImpl() { VMGMIfoFileImpl::Close(); }

bool VMGMIfoFileImpl::Parse() {
  if (!IsOpen()) return false;
  info_ = std::make_unique<VMGI>();
  const bool complete = ReadTables([this](IfoReader& in) {
    info_->vmgi_mat = ReadVMGI_MAT(in);
    // The layout reports a failure inside the title table apart from other failures.
    titleSearchError_ = true;
    info_->tt_srpt = ReadTT_SRPT(in, FromBigEndian32(info_->vmgi_mat->tt_srpt_sector));
    titleSearchError_ = false;
    info_->vts_atrt = ReadVTS_ATRT(in, FromBigEndian32(info_->vmgi_mat->vts_atrt_sector));
  });
  if (!complete) info_.reset();
  return IsValid();
}

bool VMGMIfoFileImpl::ReadMenuAddresses(std::unique_ptr<C_ADT>* cells, std::unique_ptr<VOBU_ADMAP>* vobus) {
  if (!info_) return false;
  const VMGI_MAT& mat = *info_->vmgi_mat;
  if (FromBigEndian32(mat.vmgm_vobs_sector) == 0) return true;
  return ReadAside([&](IfoReader& in) {
    *cells = ReadAllCellAddresses(in, FromBigEndian32(mat.vmgm_c_adt_sector));
    *vobus = ReadVOBU_ADMAP(in, FromBigEndian32(mat.vmgm_vobu_admap_sector));
  });
}

bool VMGMIfoFileImpl::ReadMenuProgramChains(std::unique_ptr<PGCI_UT>* chains) {
  if (!info_) return false;
  const std::uint32_t sector = FromBigEndian32(info_->vmgi_mat->vmgm_pgci_ut_sector);
  if (sector == 0) return true;
  return ReadAside([&](IfoReader& in) { *chains = ReadPGCI_UT(in, sector); });
}

bool VMGMIfoFileImpl::ReadFirstPlayChain(std::unique_ptr<PGC>* chain) {
  if (!info_) return false;
  const std::uint32_t position = FromBigEndian32(info_->vmgi_mat->first_play_pgc_offset);
  if (position == 0) return true;
  return ReadAside([&](IfoReader& in) { *chain = ReadPGC(in, position); });
}

void VMGMIfoFileImpl::Close() {
  titleSearchError_ = false;
  info_.reset();
  IfoFileImpl::Close();
}

bool VMGMIfoFileImpl::HasTitleSearchError() const { return titleSearchError_; }
