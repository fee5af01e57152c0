# Run at build time (cmake -P): fills the installation's licence folder from the Debian copyright
# files of the libraries the programs link, and writes the notices of the engine's codes.
#   -DOUT=<folder> -DNOTICE=<engine notice template> -DPACKAGES=<pkg,pkg...> -DQWT_PACKAGE=<pkg>
file(MAKE_DIRECTORY ${OUT})
string(REPLACE "," ";" PACKAGES "${PACKAGES}")
foreach(package IN LISTS PACKAGES)
    set(copyright /usr/share/doc/${package}/copyright)
    if(EXISTS ${copyright})
        configure_file(${copyright} ${OUT}/${package}.copyright.txt COPYONLY)
    else()
        message(WARNING "No copyright file of ${package}: scripts/install-deps installs it")
    endif()
endforeach()
# The About box's Qwt link reads this name.
set(qwt_copyright /usr/share/doc/${QWT_PACKAGE}/copyright)
if(EXISTS ${qwt_copyright})
    configure_file(${qwt_copyright} ${OUT}/QwtLicenseVersion1_0.txt COPYONLY)
endif()
# The analysis engine's BSD-licensed codes come with the engine, which is not shipped here.
foreach(entry
        "gridfit_license.txt|surface fitting \"gridfit\""
        "compare_nested_cell_and_struct_arrays_recursively_license.txt|recursive comparison of nested cell and struct arrays"
        "excel_column_number_to_column_name_license.txt|spreadsheet column number to column name"
        "fast_2d_convolution_license.txt|fast 2-D convolution"
        "SXPParse_BSDlicense.txt|S-parameter toolbox")
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 file_name)
    list(GET parts 1 CODE_NAME)
    configure_file(${NOTICE} ${OUT}/${file_name} @ONLY)
endforeach()
