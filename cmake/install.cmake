# cmake --install BUILD --prefix P puts the programs in P/bin (the PDF drawing
# module in P/lib/vosk), the compiled
# application library in P/share/vosk/lib (where an installed vosk-practice
# finds it, VOSK_INSTALLED_LIBRARY), the manual pages in P/share/man/man1 and
# the user guide in P/share/doc/VOSK.
foreach(program VOSK15 VOSK-1 BUA REA vosk-design vosk-practice vosk-keys)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The PDF drawing module, loaded by the programs from ../lib/vosk beside bin.
if(TARGET vosk_pdf)
  install(TARGETS vosk_pdf LIBRARY DESTINATION lib/vosk)
endif()

install(DIRECTORY ${VOSK_LIBRARY_OUT}/ DESTINATION ${VOSK_INSTALL_LIBRARY_DIR}
        FILES_MATCHING PATTERN "*.QSL" PATTERN "*.QFL" PATTERN "*.AFF" PATTERN "*.SCR"
                       PATTERN "*.RPT" PATTERN "*.Frm")

file(GLOB VOSK_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
install(FILES ${VOSK_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The user guide with its pictures.
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.png")
