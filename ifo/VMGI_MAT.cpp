#include "ifo/VMGI_MAT.h"

#include <cstring>

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"
#include "quarn/burner/Sector.h"

std::unique_ptr<VMGI_MAT> ReadVMGI_MAT(IfoReader& in) {
  auto mat = std::make_unique<VMGI_MAT>();
  in.Seek(0);
  in.ReadItem(*mat);

  const std::uint32_t vmgLast = FromBigEndian32(mat->vmg_last_sector);
  const std::uint32_t vmgiLast = FromBigEndian32(mat->vmgi_last_sector);
  const std::uint16_t volumeCount = FromBigEndian16(mat->volume_count);
  const std::uint16_t volumeNumber = FromBigEndian16(mat->volume_number);
  const std::uint32_t matLastByte = FromBigEndian32(mat->vmgi_mat_last_byte);
  const std::uint32_t vobsSector = FromBigEndian32(mat->vmgm_vobs_sector);
  // Tables that are only located, never read: they must still lie within the information file.
  auto withinIfo = [vmgiLast](const std::uint8_t(&sector)[4]) { return FromBigEndian32(sector) <= vmgiLast; };

  // Anything else is not a video manager.
  RequireValue(std::memcmp(mat->vmg_identifier, "DVDVIDEO-VMG", 12) == 0);
  // The layout places the menu VOBs and the backup copy by these two; neither can be empty.
  RequireValue(vmgLast != 0);
  RequireValue(vmgiLast != 0);
  // The video manager holds the information file and its backup copy of the same
  // length; the product is taken in 64 bits so that a huge vmgi_last_sector
  // cannot wrap around and pass.
  RequireValue(2 * static_cast<std::uint64_t>(vmgiLast) <= vmgLast);
  // A disc belongs to a set of at least one volume and is one of them.
  RequireValue(volumeCount != 0);
  RequireValue(volumeNumber != 0);
  RequireValue(volumeNumber <= volumeCount);
  // Side A or side B.
  RequireValue(mat->side_id[0] == 1 || mat->side_id[0] == 2);
  // A video manager without title sets has nothing to play.
  RequireValue(mat->title_set_count[1] != 0);
  // The management table fills at least its own 1024 bytes and ends within the information file.
  RequireValue(matLastByte >= 1024);
  RequireValue(matLastByte / quarn::burner::kSectorSize <= vmgiLast);
  // The first-play chain lies inside the management table.
  RequireValue(FromBigEndian32(mat->first_play_pgc_offset) < matLastByte);
  // Menu VOBs, when present, lie after the information file and before the end of the video manager.
  RequireValue(vobsSector == 0 || (vobsSector > vmgiLast && vobsSector < vmgLast));
  // The tables that are read must exist and lie within the information file.
  RequireValue(withinIfo(mat->tt_srpt_sector));
  RequireValue(FromBigEndian32(mat->tt_srpt_sector) != 0);
  RequireValue(withinIfo(mat->vmgm_pgci_ut_sector));
  RequireValue(withinIfo(mat->ptl_mait_sector));
  RequireValue(withinIfo(mat->vts_atrt_sector));
  RequireValue(FromBigEndian32(mat->vts_atrt_sector) != 0);
  RequireValue(withinIfo(mat->txtdt_mgi_sector));
  RequireValue(withinIfo(mat->vmgm_c_adt_sector));
  RequireValue(withinIfo(mat->vmgm_vobu_admap_sector));
  // The table has room for the attributes of one menu audio and one menu sub-picture stream only.
  RequireValue(mat->vmgm_audio_stream_count[1] <= 1);
  RequireValue(mat->vmgm_subpicture_stream_count[1] <= 1);
  return mat;
}
