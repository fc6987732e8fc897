// VTSI_MAT: the title set information management table, the first 1024 bytes of
// VTS_nn_0.IFO (0x000 to 0x3FF), kept exactly as read.
//
// Numbers are big-endian and unsigned (read them with FromBigEndian16/32).
// Sector numbers count from the first sector of VTS_nn_0.IFO, sector 0 of the title set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class IfoReader;

// The attribute block of a title set (768 bytes). The same block is the last
// member of the title set's VTS_ATR record in the video manager. Not examined.
struct VTS_Attributes {
  std::uint8_t vtsm_video_attributes[2];
  std::uint8_t vtsm_audio_stream_count[2];
  std::uint8_t vtsm_audio_attributes[8];  // one stream
  std::uint8_t reserved_00c[72];
  std::uint8_t vtsm_subpicture_stream_count[2];
  std::uint8_t vtsm_subpicture_attributes[6];  // one stream
  std::uint8_t reserved_05c[164];
  std::uint8_t vts_video_attributes[2];
  std::uint8_t vts_audio_stream_count[2];
  std::uint8_t vts_audio_attributes[64];  // 8 streams of 8 bytes
  std::uint8_t reserved_144[16];
  std::uint8_t vts_subpicture_stream_count[2];
  std::uint8_t vts_subpicture_attributes[192];  // 32 streams of 6 bytes
  std::uint8_t reserved_216[2];
  std::uint8_t vts_multichannel_extension[192];  // 24 entries of 8 bytes
  std::uint8_t reserved_2d8[40];
};
static_assert(sizeof(VTS_Attributes) == 768, "the title set attribute block is 768 bytes");
static_assert(offsetof(VTS_Attributes, vts_video_attributes) == 0x100, "attribute block layout");
static_assert(offsetof(VTS_Attributes, vts_multichannel_extension) == 0x218, "attribute block layout");

struct VTSI_MAT {
  std::uint8_t vts_identifier[12];  // "DVDVIDEO-VTS", no terminator
  std::uint8_t vts_last_sector[4];  // sector: last of IFO + menu VOBs + title VOBs + BUP
  std::uint8_t reserved_010[12];
  std::uint8_t vtsi_last_sector[4];  // sector: last of the information file
  std::uint8_t specification_version[2];
  std::uint8_t vts_category[4];
  std::uint8_t reserved_026[90];
  std::uint8_t vtsi_mat_last_byte[4];  // byte address of the table's last byte
  std::uint8_t reserved_084[60];
  std::uint8_t vtsm_vobs_sector[4];        // sector of VTS_nn_0.VOB; 0 when absent
  std::uint8_t vtstt_vobs_sector[4];       // sector of VTS_nn_1.VOB onwards; 0 when absent
  std::uint8_t vts_ptt_srpt_sector[4];     // sector
  std::uint8_t vts_pgcit_sector[4];        // sector
  std::uint8_t vtsm_pgci_ut_sector[4];     // sector
  std::uint8_t vts_tmapti_sector[4];       // sector
  std::uint8_t vtsm_c_adt_sector[4];       // sector
  std::uint8_t vtsm_vobu_admap_sector[4];  // sector
  std::uint8_t vts_c_adt_sector[4];        // sector
  std::uint8_t vts_vobu_admap_sector[4];   // sector
  std::uint8_t reserved_0e8[24];
  VTS_Attributes vts_attributes;
};
static_assert(sizeof(VTSI_MAT) == 1024, "VTSI_MAT is 1024 bytes");
static_assert(offsetof(VTSI_MAT, vtsi_mat_last_byte) == 0x080, "VTSI_MAT layout");
static_assert(offsetof(VTSI_MAT, vtsm_vobs_sector) == 0x0C0, "VTSI_MAT layout");
static_assert(offsetof(VTSI_MAT, vts_vobu_admap_sector) == 0x0E4, "VTSI_MAT layout");
static_assert(offsetof(VTSI_MAT, vts_attributes) == 0x100, "VTSI_MAT layout");

// Reads the table from byte 0 and checks it; throws InvalidDVDIfoSizeException
// when the file is shorter, InvalidDVDIfoValueException at the first refused field.
std::unique_ptr<VTSI_MAT> ReadVTSI_MAT(IfoReader& in);
