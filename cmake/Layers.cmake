# The folders are layers, bottom to top: real, decimal, terminal, console,
# calc, app. A layer may include its own headers and those of the layers below
# it, and nothing else. Each layer's include root in the build tree holds links
# to exactly those folders, so an #include "console/…" from the terminal layer
# (or from real/, which sees only itself) is not found and fails the build.
set(VANTRELO_LAYERS real decimal terminal console calc app)

# vantrelo_include_root(NAME OUT_VARIABLE FOLDER …): a directory holding links
# to the named source folders, for an include path that admits only them.
function(vantrelo_include_root name out)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# vantrelo_layer_root(LAYER OUT_VARIABLE): the include root of a layer, with the layers below it.
function(vantrelo_layer_root layer out)
  set(visible)
  foreach(folder IN LISTS VANTRELO_LAYERS)
    list(APPEND visible ${folder})
    if(folder STREQUAL layer)
      break()
    endif()
  endforeach()
  vantrelo_include_root(${layer} root ${visible})
  set(${out} ${root} PARENT_SCOPE)
endfunction()
