#include "ifo/VTSI_MAT.h"

#include <cstring>

#include "ifo/BigEndian.h"
#include "ifo/IfoReader.h"
#include "quarn/burner/Sector.h"

std::unique_ptr<VTSI_MAT> ReadVTSI_MAT(IfoReader& in) {
  auto mat = std::make_unique<VTSI_MAT>();
  in.Seek(0);
  in.ReadItem(*mat);

  const std::uint32_t vtsLast = FromBigEndian32(mat->vts_last_sector);
  const std::uint32_t vtsiLast = FromBigEndian32(mat->vtsi_last_sector);
  // Video objects, when present, lie after the information file and before the end of the title set.
  auto vobsPlaced = [vtsiLast, vtsLast](const std::uint8_t(&field)[4]) {
    const std::uint32_t sector = FromBigEndian32(field);
    return sector == 0 || (sector > vtsiLast && sector < vtsLast);
  };
  // Every table of the title set lies within the information file.
  auto withinIfo = [vtsiLast](const std::uint8_t(&field)[4]) { return FromBigEndian32(field) <= vtsiLast; };
  auto present = [](const std::uint8_t(&field)[4]) { return FromBigEndian32(field) != 0; };

  // Anything else is not a title set.
  RequireValue(std::memcmp(mat->vts_identifier, "DVDVIDEO-VTS", 12) == 0);
  // The title set holds the information file and its backup copy of the same
  // length; taken in 64 bits so that a huge vtsi_last_sector cannot wrap around and pass.
  RequireValue(2 * static_cast<std::uint64_t>(vtsiLast) <= vtsLast);
  // The management table ends within the information file.
  RequireValue(FromBigEndian32(mat->vtsi_mat_last_byte) / quarn::burner::kSectorSize <= vtsiLast);
  RequireValue(vobsPlaced(mat->vtsm_vobs_sector));
  RequireValue(vobsPlaced(mat->vtstt_vobs_sector));
  // The four tables that are read must exist; those only located must still be inside the file.
  RequireValue(present(mat->vts_ptt_srpt_sector));
  RequireValue(withinIfo(mat->vts_ptt_srpt_sector));
  RequireValue(present(mat->vts_pgcit_sector));
  RequireValue(withinIfo(mat->vts_pgcit_sector));
  RequireValue(withinIfo(mat->vtsm_pgci_ut_sector));
  RequireValue(withinIfo(mat->vts_tmapti_sector));
  RequireValue(present(mat->vts_c_adt_sector));
  RequireValue(withinIfo(mat->vts_c_adt_sector));
  RequireValue(present(mat->vts_vobu_admap_sector));
  RequireValue(withinIfo(mat->vts_vobu_admap_sector));
  RequireValue(withinIfo(mat->vtsm_c_adt_sector));
  RequireValue(withinIfo(mat->vtsm_vobu_admap_sector));
  return mat;
}
