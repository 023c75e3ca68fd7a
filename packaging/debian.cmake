# The Debian package, `cmake --build build/release --target deb` (make
# package): build/release/compound_<version>_<arch>.deb, with a SHA256SUMS
# beside it. It holds what `make install` puts under /usr, finished as
# Debian's policy asks, and is packed by dpkg-deb, which writes its members
# and entries owned by root, sorted, and dated SOURCE_DATE_EPOCH
# (packaging/make_deb.cmake). The program stays dynamically linked, as
# Debian wants its programs; its run-time dependencies are read off it by
# dpkg-shlibdeps.
set(COMPOUND_MAINTAINER "compound developers <maintainers@compound.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
set(COMPOUND_DEB_SUMMARY "interactive compound-interest calculator for the text console")
set(COMPOUND_DEB_DESCRIPTION "This calculator answers the four time-value questions of a sum that
grows at a fixed yearly rate, compounded once a year: its future value,
its present value, the interest rate and the number of years. A menu
takes single keys and the amounts are typed as numbers; the same dialog
can be scripted through a pipe.")
find_program(COMPOUND_GZIP gzip)

# What the script needs of this build, in the build, so that the package
# can also be made into another folder (tests/package_check.py):
#   cmake -DOUTPUT_DIR=<folder> -P build/release/package-deb.cmake
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package-deb.cmake @ONLY CONTENT [==[
set(BUILD_DIR [[@PROJECT_BINARY_DIR@]])
set(NAME [[@PROJECT_NAME@]])
set(VERSION [[@PROJECT_VERSION@]])
set(MAINTAINER [[@COMPOUND_MAINTAINER@]])
set(SUMMARY [[@COMPOUND_DEB_SUMMARY@]])
set(DESCRIPTION [[@COMPOUND_DEB_DESCRIPTION@]])
set(SECTION utils)
set(PRIORITY optional)
set(CHANGELOG [[@PROJECT_SOURCE_DIR@/packaging/changelog]])
set(LICENSE [[@PROJECT_SOURCE_DIR@/LICENSE]])
set(STRIP [[@CMAKE_STRIP@]])
set(GZIP [[@COMPOUND_GZIP@]])
set(SOURCE_DATE_EPOCH [[@COMPOUND_SOURCE_DATE_EPOCH@]])
include([[@PROJECT_SOURCE_DIR@/packaging/make_deb.cmake]])
]==])

add_custom_target(deb
  COMMAND ${CMAKE_COMMAND} -DOUTPUT_DIR=${PROJECT_BINARY_DIR} -P ${PROJECT_BINARY_DIR}/package-deb.cmake
  COMMENT "Packing the Debian package"
  VERBATIM)
add_dependencies(deb compound)
