# Libraries of the Windows build, all linked statically so that
# pelorin-service.exe imports only DLLs that ship with Windows. curl (with
# Schannel), libzip, libyaml and GoogleTest are cross-built by scripts/build-windows
# into PELORIN_WINDOWS_PREFIX; zlib is Debian's libz-mingw-w64-dev.
if(NOT PELORIN_WINDOWS_PREFIX)
  message(FATAL_ERROR "PELORIN_WINDOWS_PREFIX must name the folder of the cross-built libraries (scripts/build-windows)")
endif()
find_library(PELORIN_ZLIB_ARCHIVE NAMES libz.a REQUIRED)
add_library(pelorin_system_libraries INTERFACE)
target_include_directories(pelorin_system_libraries INTERFACE ${PELORIN_WINDOWS_PREFIX}/include)
target_compile_definitions(pelorin_system_libraries INTERFACE CURL_STATICLIB YAML_DECLARE_STATIC
  # Windows 10 and later; the Unicode forms of the system calls.
  _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(pelorin_system_libraries INTERFACE
  ${PELORIN_WINDOWS_PREFIX}/lib/libcurl.a ${PELORIN_WINDOWS_PREFIX}/lib/libzip.a
  ${PELORIN_WINDOWS_PREFIX}/lib/libyaml.a
  ${PELORIN_ZLIB_ARCHIVE}
  ws2_32 crypt32 secur32 bcrypt advapi32 iphlpapi shell32)
