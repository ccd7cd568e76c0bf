# The message catalogues: every po/<lang>*.po of a language (po/en.po, po/en-desktop.po, ...)
# joined by msgcat into one <build>/locale/<lang>/LC_MESSAGES/vrn.mo, installed under
# share/locale. The programs find the build's folder through VRN_LOCALEDIR (tests, CI).
find_program(VRN_MSGFMT msgfmt REQUIRED)
find_program(VRN_MSGCAT msgcat REQUIRED)
find_program(VRN_XGETTEXT xgettext)

set(VRN_BUILD_LOCALEDIR ${CMAKE_BINARY_DIR}/locale)
file(GLOB VRN_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(VRN_LANGUAGES)
foreach(po IN LISTS VRN_PO_FILES)
    get_filename_component(name ${po} NAME_WE)
    string(REGEX REPLACE "-.*" "" lang ${name})
    list(APPEND VRN_LANGUAGES ${lang})
    list(APPEND VRN_PO_OF_${lang} ${po})
endforeach()
list(REMOVE_DUPLICATES VRN_LANGUAGES)

set(VRN_MO_FILES)
foreach(lang IN LISTS VRN_LANGUAGES)
    set(joined ${CMAKE_BINARY_DIR}/po/${lang}.po)
    set(mo ${VRN_BUILD_LOCALEDIR}/${lang}/LC_MESSAGES/vrn.mo)
    add_custom_command(OUTPUT ${mo}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po
            ${VRN_BUILD_LOCALEDIR}/${lang}/LC_MESSAGES
        COMMAND ${VRN_MSGCAT} --use-first -o ${joined} ${VRN_PO_OF_${lang}}
        COMMAND ${VRN_MSGFMT} --check -o ${mo} ${joined}
        DEPENDS ${VRN_PO_OF_${lang}}
        COMMENT "Message catalogue ${lang}"
        VERBATIM)
    list(APPEND VRN_MO_FILES ${mo})
    install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(vrn_translations ALL DEPENDS ${VRN_MO_FILES})

# po/vrn.pot from the sources: cmake --build build --target vrn-pot
if(VRN_XGETTEXT)
    add_custom_target(vrn-pot
        COMMAND ${CMAKE_SOURCE_DIR}/tools/make_pot.sh ${CMAKE_SOURCE_DIR}/po/vrn.pot
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        VERBATIM)
endif()
