# The hostile image generators (fuzz/HostileImages.h): a library that the tests
# use and the program make_hostile_image that writes the images to files. They
# need no sanitizer and no clang, unlike the fuzz targets beside them.
add_library(videodvd_hostile_images STATIC ${PROJECT_SOURCE_DIR}/fuzz/HostileImages.cpp)
target_link_libraries(videodvd_hostile_images PUBLIC quarn_datadisc_format_static PRIVATE videodvd_warnings)
add_executable(make_hostile_image ${PROJECT_SOURCE_DIR}/fuzz/make_hostile_image.cpp)
target_link_libraries(make_hostile_image PRIVATE videodvd_hostile_images videodvd_warnings)
