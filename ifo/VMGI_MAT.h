// VMGI_MAT: the video manager information management table, the first 348 bytes
// of VIDEO_TS.IFO (0x000 to 0x15B), kept exactly as read.
//
// Numbers are big-endian and unsigned (read them with FromBigEndian16/32).
// Sector numbers count from the first sector of VIDEO_TS.IFO, which is sector 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class IfoReader;

struct VMGI_MAT {
  std::uint8_t vmg_identifier[12];  // "DVDVIDEO-VMG", no terminator
  std::uint8_t vmg_last_sector[4];  // sector: last of IFO + menu VOBs + BUP
  std::uint8_t reserved_010[12];
  std::uint8_t vmgi_last_sector[4];  // sector: last of the information file
  std::uint8_t specification_version[2];
  std::uint8_t vmg_category[4];
  std::uint8_t volume_count[2];
  std::uint8_t volume_number[2];
  std::uint8_t side_id[1];  // 1 or 2
  std::uint8_t reserved_02b[19];
  std::uint8_t title_set_count[2];  // only the low byte, [1], counts
  std::uint8_t provider_id[32];
  std::uint8_t vmg_pos_code[8];
  std::uint8_t reserved_068[24];
  std::uint8_t vmgi_mat_last_byte[4];     // byte address from the start of the file
  std::uint8_t first_play_pgc_offset[4];  // byte address
  std::uint8_t reserved_088[56];
  std::uint8_t vmgm_vobs_sector[4];        // sector of VIDEO_TS.VOB; 0 when absent
  std::uint8_t tt_srpt_sector[4];          // sector
  std::uint8_t vmgm_pgci_ut_sector[4];     // sector
  std::uint8_t ptl_mait_sector[4];         // sector
  std::uint8_t vts_atrt_sector[4];         // sector
  std::uint8_t txtdt_mgi_sector[4];        // sector
  std::uint8_t vmgm_c_adt_sector[4];       // sector
  std::uint8_t vmgm_vobu_admap_sector[4];  // sector
  std::uint8_t reserved_0e0[32];
  std::uint8_t vmgm_video_attributes[2];
  std::uint8_t vmgm_audio_stream_count[2];  // only the low byte, [1], is examined
  std::uint8_t vmgm_audio_attributes[8];
  std::uint8_t reserved_10c[72];
  std::uint8_t vmgm_subpicture_stream_count[2];  // only the low byte, [1], is examined
  std::uint8_t vmgm_subpicture_attributes[6];
};
static_assert(sizeof(VMGI_MAT) == 348, "VMGI_MAT is 348 bytes");
static_assert(offsetof(VMGI_MAT, title_set_count) == 0x03E, "VMGI_MAT layout");
static_assert(offsetof(VMGI_MAT, vmgi_mat_last_byte) == 0x080, "VMGI_MAT layout");
static_assert(offsetof(VMGI_MAT, vmgm_vobs_sector) == 0x0C0, "VMGI_MAT layout");
static_assert(offsetof(VMGI_MAT, vmgm_video_attributes) == 0x100, "VMGI_MAT layout");
static_assert(offsetof(VMGI_MAT, vmgm_subpicture_stream_count) == 0x154, "VMGI_MAT layout");

// Reads the table from byte 0 and checks it; throws InvalidDVDIfoSizeException
// when the file is shorter, InvalidDVDIfoValueException at the first refused field.
std::unique_ptr<VMGI_MAT> ReadVMGI_MAT(IfoReader& in);
