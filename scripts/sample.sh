#!/usr/bin/env bash
# The main job on a built-in sample: builds the tool, makes a small DVD-Video
# folder (a few seconds of test pattern with a menu and two title sets, made by
# ffmpeg and dvdauthor), checks it, shows its disc plan, draws its layout and
# writes its disc image. It also makes the same without menus (pal-nomenu),
# which the README's examples use too.
#
#   scripts/sample.sh [OUT_DIR]     (default: sample/ in the repository)
#
# Installs missing Debian packages itself when run as root.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

out_dir="${1:-$VIDEODVD_ROOT/sample}"
build_dir="$VIDEODVD_ROOT/build"

need_packages "${BUILD_PACKAGES[@]}" ffmpeg dvdauthor

cmake -S "$VIDEODVD_ROOT" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(jobs_count)" --target videodvd >/dev/null

folder="$out_dir/pal-menu"
echo "Making the sample DVD-Video folder $folder (ffmpeg + dvdauthor) ..."
bash "$VIDEODVD_ROOT/scripts/make-sample-dvd.sh" --reuse "$folder" pal-menu >/dev/null
echo "Making the sample DVD-Video folder $out_dir/pal-nomenu (no menus) ..."
bash "$VIDEODVD_ROOT/scripts/make-sample-dvd.sh" --reuse "$out_dir/pal-nomenu" pal-nomenu >/dev/null

tool="$build_dir/tools/videodvd"
echo
echo "\$ videodvd check $folder"
"$tool" check "$folder"
echo
echo "\$ videodvd plan $folder"
"$tool" plan "$folder"
echo
echo "\$ videodvd map $folder -o $out_dir/pal-menu.svg"
"$tool" map "$folder" -o "$out_dir/pal-menu.svg"
echo
echo "\$ videodvd image $folder -o $out_dir/pal-menu.iso"
"$tool" image "$folder" -o "$out_dir/pal-menu.iso"
echo
echo "\$ videodvd verify $out_dir/pal-menu.iso --against $folder"
"$tool" verify "$out_dir/pal-menu.iso" --against "$folder"
echo
echo "The disc image is $out_dir/pal-menu.iso; the layout picture is $out_dir/pal-menu.svg."
echo "The tool is $tool; a second sample folder, without menus, is $out_dir/pal-nomenu."
