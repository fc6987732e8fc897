#include "ifo/VMGMIfoFileImpl.h"

#include "ifo/BigEndian.h"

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

void VMGMIfoFileImpl::Close() {
  titleSearchError_ = false;
  info_.reset();
  IfoFileImpl::Close();
}

bool VMGMIfoFileImpl::HasTitleSearchError() const { return titleSearchError_; }
