# Installation and the Debian package: both programs, a desktop entry, an icon, manual pages
# (the command line's made by help2man from its own --help), the copyright and changelog; cpack
# -G DEB builds the package, its dependencies found by dpkg-shlibdeps.

set(NC_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(NC_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/novel-crawler)

# The programs themselves are installed by their folders (app/, cli/).
if(NC_BUILD_APP)
  install(FILES ${NC_PACKAGING_DIR}/novel-crawler.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${NC_PACKAGING_DIR}/novel-crawler.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
endif()
install(FILES ${NC_PACKAGING_DIR}/copyright DESTINATION ${NC_DOC_DIR})

# Manual pages and the changelog are installed compressed, as Debian wants them.
find_program(NC_GZIP gzip REQUIRED)
find_program(NC_HELP2MAN help2man)
set(NC_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(NC_COMPRESSED ${NC_PACKAGING_OUT}/changelog.gz ${NC_PACKAGING_OUT}/novel-crawler.1.gz)
add_custom_command(
  OUTPUT ${NC_PACKAGING_OUT}/changelog.gz ${NC_PACKAGING_OUT}/novel-crawler.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NC_PACKAGING_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${NC_PACKAGING_DIR}/changelog ${NC_PACKAGING_DIR}/novel-crawler.1 ${NC_PACKAGING_OUT}
  COMMAND ${NC_GZIP} -9nf ${NC_PACKAGING_OUT}/changelog ${NC_PACKAGING_OUT}/novel-crawler.1
  DEPENDS ${NC_PACKAGING_DIR}/changelog ${NC_PACKAGING_DIR}/novel-crawler.1
  COMMENT "Compressing the changelog and the window's manual page"
  VERBATIM)
if(NC_HELP2MAN)
  set(NC_CLI_MAN ${NC_PACKAGING_OUT}/novel-crawler-cli.1)
  add_custom_command(
    OUTPUT ${NC_CLI_MAN}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NC_PACKAGING_OUT}
    COMMAND ${NC_HELP2MAN} --no-info --section=1
            "--name=crawl a web-novel site's catalogue and download its books from a terminal"
            --output=${NC_CLI_MAN} $<TARGET_FILE:novel-crawler-cli>
    COMMAND ${NC_GZIP} -9nf ${NC_CLI_MAN}
    DEPENDS novel-crawler-cli
    COMMENT "Making the command line's manual page from its --help"
    VERBATIM)
  list(APPEND NC_COMPRESSED ${NC_CLI_MAN}.gz)
  install(FILES ${NC_CLI_MAN}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual page for novel-crawler-cli (scripts/setup installs it)")
endif()
add_custom_target(nc_packaging_files ALL DEPENDS ${NC_COMPRESSED})
install(FILES ${NC_PACKAGING_OUT}/changelog.gz DESTINATION ${NC_DOC_DIR})
if(NC_BUILD_APP)
  install(FILES ${NC_PACKAGING_OUT}/novel-crawler.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME novel-crawler)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Novel Crawler Maintainers <maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web-novel catalogue crawler and book downloader")
# The synopsis comes from the summary; cpack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Crawls a web-novel site's JSON catalogue into a book list, one category at a
time, and downloads the listed books chapter by chapter into a directory of
your choice, with a library per directory that makes every rerun resume,
update or retry. Books also export to UTF-8 text and EPUB.

The package holds the window (novel-crawler) and the command line
(novel-crawler-cli).")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
