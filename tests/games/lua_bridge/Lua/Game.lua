-- Included by the boot script's start: the tags it runs trace with this
-- file and line.
function setup(e, p)
  e:tag{'trophy', at = 'from lua', who = p.who, n = 2.7}
  e:enqueueTag{'trophy', at = 'queued'}
  e:debug('s.bgmvol is ' .. e:var('s.bgmvol') .. ', 1+2*3 is ' .. e:var('1+2*3'))
  local next = e:getScriptBlock{file = 'main.iet', index = e:getScriptStack()[1].index}
  e:debug('next block: ' .. next.command .. ' at ' .. next.parameter.at .. ', line ' .. next.line)
  e:setEventHandler{onEnterFrame = 'frame'}
end

frames = 0
function frame(e)
  frames = frames + 1
  error('the frame hook fails')
end

function inside(e)
  local stack = e:getScriptStack()
  e:debug(#stack .. ' frames; called from ' .. stack[1].file .. ', next ' .. stack[1].index
          .. '; now in ' .. stack[2].file)
  e:setTagFilter{calllua = function(e, p) return p['function'] == 'dropped' and 1 or 0 end}
  e:tag{'calllua', ['function'] = 'dropped', by = 'lua'}
end

function dropped(e, p)
  e:debug('dropped ran, called by ' .. p.by)
end

function report(e)
  e:debug('the frame hook ran ' .. frames .. ' time(s)')
end
