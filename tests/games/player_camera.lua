-- The player's camera (prepare.sh copies it in as "camera.lua"): a frame hook
-- that captures the screen into save/NAME.png when drive.sh's shoot writes NAME
-- into "shot.request". It runs in every run state, the back-log's too.
function camera(e)
  local request = io.open("shot.request")
  if request then
    local name = request:read("*l")
    request:close()
    os.remove("shot.request")
    e:tag({"takess"})
    e:tag({"savess", file = name})
  end
end

function start(e)
  e:setEventHandler({onEnterFrame = "camera"})
end
