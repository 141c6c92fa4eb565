# Renders the song for 30 seconds with each OPL emulator, once with the wasm
# song_render under node and once with the native one, and fails unless each pair of
# WAV files is identical. Nuked OPL3 is the one the reader plays with.
if(NOT EXISTS ${NATIVE_RENDER})
  message(FATAL_ERROR "No native song_render at ${NATIVE_RENDER}: build the native tree "
    "first (./setup build) or set KVT8_NATIVE_BUILD_DIR")
endif()
set(seconds 30)
foreach(emulator nuked woody)
  set(wasm_wav ${WORK_DIR}/song-${emulator}-wasm.wav)
  set(native_wav ${WORK_DIR}/song-${emulator}-native.wav)
  file(REMOVE ${wasm_wav} ${native_wav})
  execute_process(COMMAND ${NODE} --no-experimental-fetch ${WASM_RENDER} ${wasm_wav} ${seconds} 0 ${emulator}
    RESULT_VARIABLE wasm_result)
  execute_process(COMMAND ${NATIVE_RENDER} ${native_wav} ${seconds} 0 ${emulator}
    RESULT_VARIABLE native_result)
  if(NOT wasm_result EQUAL 0 OR NOT native_result EQUAL 0)
    message(FATAL_ERROR "${emulator}: render failed (wasm ${wasm_result}, native ${native_result})")
  endif()
  file(SIZE ${wasm_wav} wasm_size)
  file(SHA256 ${wasm_wav} wasm_hash)
  file(SHA256 ${native_wav} native_hash)
  message(STATUS "${emulator}: wasm ${wasm_hash} (${wasm_size} bytes), native ${native_hash}")
  if(wasm_size LESS 1000000)
    message(FATAL_ERROR "${emulator}: the wasm render is only ${wasm_size} bytes")
  endif()
  # Ten seconds in, the song is playing: a stretch of silence there means no music.
  file(READ ${wasm_wav} stretch OFFSET 1920000 LIMIT 4000 HEX)
  if(stretch MATCHES "^0*$")
    message(FATAL_ERROR "${emulator}: the render is silent ten seconds in")
  endif()
  if(NOT wasm_hash STREQUAL native_hash)
    message(FATAL_ERROR "${emulator}: the wasm render differs from the native one")
  endif()
endforeach()

# The page's own song module, through the page's engine, a render quantum at a time:
# the native reader's samples, at full volume and attenuated.
foreach(attenuation 0 20)
  set(page_wav ${WORK_DIR}/song-page-${attenuation}.wav)
  set(native_wav ${WORK_DIR}/song-nuked-native-${attenuation}.wav)
  file(REMOVE ${page_wav} ${native_wav})
  execute_process(COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/song_module_render.js ${SONG_WASM}
    ${ENGINE_JS} ${SONG_MODULE_CPP} ${page_wav} ${seconds} ${attenuation}
    RESULT_VARIABLE page_result)
  execute_process(COMMAND ${NATIVE_RENDER} ${native_wav} ${seconds} ${attenuation} nuked
    RESULT_VARIABLE native_result)
  if(NOT page_result EQUAL 0 OR NOT native_result EQUAL 0)
    message(FATAL_ERROR "song.wasm, attenuation ${attenuation}: render failed (page "
      "${page_result}, native ${native_result})")
  endif()
  file(SHA256 ${page_wav} page_hash)
  file(SHA256 ${native_wav} native_hash)
  message(STATUS "song.wasm, attenuation ${attenuation}: ${page_hash}, native ${native_hash}")
  if(NOT page_hash STREQUAL native_hash)
    message(FATAL_ERROR "song.wasm, attenuation ${attenuation}: the page's render differs "
      "from the native one")
  endif()
endforeach()
