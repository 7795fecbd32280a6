# The Debian package (`cpack -G DEB`, made by scripts/package): everything `cmake --install`
# lays out, under /usr, so that /usr/bin/tabulon finds its resources in /usr/share/tabulon.

# cpack builds the `preinstall` target first, which would otherwise build every test and
# benchmark; whoever packs builds the two programs beforehand (scripts/package builds only them).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The menu entry with "Öffnen mit Tabulon" for workbooks, and the logo in the icon theme. The
# icon sizes are resampled from resources/assets/logo.png (160 px) with
# `convert-im6 logo.png -filter Lanczos -resize NxN -strip PNG32:tabulon.png`.
if(UNIX AND NOT APPLE)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/tabulon.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT tabulon)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/packaging/linux/icons/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT tabulon)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tabulon)
set(CPACK_PACKAGE_VENDOR Nordhalm)
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.nordhalm.de/tabulon)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns Excel invoices into e-invoices (ZUGFeRD, XRechnung)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Tabulon reads the invoices that small German businesses write in Excel workbooks and
writes them as e-invoices according to EN 16931: a ZUGFeRD / Factur-X PDF/A-3 with the
invoice XML attached and, on request, an XRechnung 3.0 XML file. The package holds the
desktop program tabulon (German user interface) and the headless tabulon-convert.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Nordhalm <tabulon@nordhalm.de>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the programs link come from dpkg-shlibdeps; what they only open at run time is
# named here: the sRGB profile of the PDF/A output intent and the layout's fallback fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "icc-profiles-free, fonts-dejavu-core")
# Opening the output folder and the help page in the user's file manager and browser; the
# workbook's print as the invoice page (LibreOffice) and its text checked against the XML.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libreoffice-calc-nogui | libreoffice-calc, poppler-utils")

include(CPack)
