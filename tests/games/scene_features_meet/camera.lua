-- Captures the screen in the middle of a transition, which the script
-- itself waits out: the first frame in run state 2 after at least 400 ms of it.
function during_fade(e)
  if e:getScriptStatus() ~= 2 then
    fade_start = nil
  elseif not fade_start then
    fade_start = e:now()
  elseif not fade_shot and e:now() - fade_start >= 400 then
    fade_shot = true
    e:tag({"takess"})
    e:tag({"savess", file = "fading"})
  end
end

function start(e)
  e:setEventHandler({onEnterFrame = "during_fade"})
end
