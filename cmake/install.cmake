# cmake --install BUILD --prefix P puts the programs in P/bin, the compiled
# application library in P/share/vosk/lib (where an installed vosk-practice
# finds it, VOSK_INSTALLED_LIBRARY) and the manual pages in P/share/man/man1.
foreach(program VOSK15 VOSK-1 BUA REA vosk-design vosk-practice vosk-keys)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(DIRECTORY ${VOSK_LIBRARY_OUT}/ DESTINATION ${VOSK_INSTALL_LIBRARY_DIR}
        FILES_MATCHING PATTERN "*.QSL" PATTERN "*.QFL" PATTERN "*.AFF" PATTERN "*.SCR"
                       PATTERN "*.RPT" PATTERN "*.Frm")

file(GLOB VOSK_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
install(FILES ${VOSK_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
