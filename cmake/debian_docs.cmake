# Debian's documentation of a package made of a component: the licence in
# its machine-readable form and the component's own changelog, compressed,
# in /usr/share/doc/PACKAGE.
function(kestavo_debian_docs component package changelog)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${package}-changelog.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9nc ${changelog} > ${compressed}
    DEPENDS ${changelog} VERBATIM)
  add_custom_target(${package}-changelog ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_SOURCE_DIR}/assets/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
    RENAME changelog.gz COMPONENT ${component})
endfunction()
