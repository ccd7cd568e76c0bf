# Man pages are installed gzip-compressed, as Debian ships them: PAGE (e.g. vrn-cli.1) from
# man/ for English and man/ja/ (UTF-8) for Japanese.
function(vrn_install_man page)
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
    foreach(lang "" "ja")
        if(lang)
            set(source ${CMAKE_SOURCE_DIR}/man/${lang}/${page})
            set(output ${CMAKE_BINARY_DIR}/man/${lang}/${page}.gz)
            set(destination ${CMAKE_INSTALL_MANDIR}/${lang}/man${section})
        else()
            set(source ${CMAKE_SOURCE_DIR}/man/${page})
            set(output ${CMAKE_BINARY_DIR}/man/${page}.gz)
            set(destination ${CMAKE_INSTALL_MANDIR}/man${section})
        endif()
        get_filename_component(output_dir ${output} DIRECTORY)
        # -n: no name or time in the header, so the same page gives the same bytes.
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
            COMMAND gzip -9nc ${source} > ${output}
            DEPENDS ${source} VERBATIM)
        string(MAKE_C_IDENTIFIER "man_${lang}_${page}" target)
        add_custom_target(${target} ALL DEPENDS ${output})
        install(FILES ${output} DESTINATION ${destination})
    endforeach()
endfunction()
