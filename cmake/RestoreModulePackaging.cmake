# Packaging of an executable that carries the restore tool KVT.EXE behind its own bytes.
#
# parvolin_package_restore_module(target) makes the build pad the target's file to 16 bytes, append
# ${CMAKE_BINARY_DIR}/KVT.EXE and patch the tool's offset into the target's location record after
# every link, with the packaging step pack_restore_module (app/packaging). The target links again
# whenever the tool or the packaging step is rebuilt, so the packaged file never carries a stale
# tool.
set(PARVOLIN_PACKER_DIR ${CMAKE_BINARY_DIR}/packaging CACHE INTERNAL "Where the packaging step is built")

function(parvolin_package_restore_module target)
  set(tool ${CMAKE_BINARY_DIR}/KVT.EXE)
  add_dependencies(${target} kvt_dos pack_restore_module)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${tool} ${PARVOLIN_PACKER_DIR}/pack_restore_module)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:pack_restore_module> $<TARGET_FILE:${target}> ${tool}
    COMMENT "Appending KVT.EXE to ${target}"
    VERBATIM)
endfunction()
