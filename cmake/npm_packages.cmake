# kestrova_npm_packages(OUT_VAR COMMENT): the rule that installs the packages
# of the calling folder's package-lock.json with `npm ci`; OUT_VAR names the
# file it makes, for rules that need the packages to depend on.
function(kestrova_npm_packages out_var comment)
  find_program(NPM npm REQUIRED)
  set(stamp ${CMAKE_CURRENT_SOURCE_DIR}/node_modules/.package-lock.json)
  add_custom_command(
    OUTPUT ${stamp}
    # scripts/install-deps has usually installed them already: a new build
    # folder, which Ninja has no record of yet, then keeps what is there.
    COMMAND sh -c "test node_modules/.package-lock.json -nt package-lock.json || \"$0\" ci --no-audit --no-fund" ${NPM}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "${comment}"
    VERBATIM)
  set(${out_var} ${stamp} PARENT_SCOPE)
endfunction()
